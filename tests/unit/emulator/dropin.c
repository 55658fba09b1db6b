/* Drop-in check: linked against the system's hidapi, run with LD_LIBRARY_PATH pointing at the
 * emulator. Finds the emulated mouse, completes a plain 00H handshake, and proves that the
 * emulator was the library loaded (its path in /proc/self/maps, its log file naming this call).
 * argv[1]: the emulator's folder; argv[2]: the log file the emulator writes. */
#include <hidapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int failures;

#define CHECK(cond, ...)                                                                          \
    do {                                                                                          \
        if (!(cond)) {                                                                            \
            fprintf(stderr, "FAIL %s:%d: ", __FILE__, __LINE__);                                  \
            fprintf(stderr, __VA_ARGS__);                                                         \
            fputc('\n', stderr);                                                                  \
            ++failures;                                                                           \
        }                                                                                         \
    } while (0)

static unsigned char checksum(const unsigned char *b)
{
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += b[i];
    return (unsigned char)(0xFF - (sum & 0xFF));
}

static int fileContains(const char *path, const char *needle)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    char line[4096];
    int found = 0;
    while (!found && fgets(line, sizeof line, f))
        found = strstr(line, needle) != NULL;
    fclose(f);
    return found;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s EMULATOR_DIR LOG_FILE\n", argv[0]);
        return 2;
    }
    const char *emulatorDir = argv[1];
    const char *logFile = argv[2];

    /* The loaded libhidapi-hidraw must be the emulator's. */
    char needle[4200];
    snprintf(needle, sizeof needle, "%s/libhidapi-hidraw.so", emulatorDir);
    CHECK(fileContains("/proc/self/maps", needle), "libhidapi-hidraw was not loaded from %s", emulatorDir);

    CHECK(hid_init() == 0, "hid_init");
    struct hid_device_info *devs = hid_enumerate(0x04d9, 0xa1ee);
    char path[256] = "";
    for (struct hid_device_info *d = devs; d; d = d->next) {
        if (d->usage_page == 0xff00 && d->usage == 0xff00)
            snprintf(path, sizeof path, "%s", d->path);
    }
    hid_free_enumeration(devs);
    CHECK(path[0] != '\0', "no command interface ff00:ff00 enumerated");
    if (!path[0])
        return 1;

    hid_device *h = hid_open_path(path);
    CHECK(h != NULL, "hid_open_path(%s): %ls", path, hid_error(NULL));
    if (!h)
        return 1;
    CHECK(hid_set_nonblocking(h, 0) == 0, "hid_set_nonblocking");

    srand((unsigned)time(NULL) ^ (unsigned)clock());
    unsigned char challenge[4];
    for (int i = 0; i < 4; ++i)
        challenge[i] = (unsigned char)(rand() & 0xFF);
    unsigned char report[9] = {0x00, 0x00, challenge[0], challenge[1], challenge[2], challenge[3], 0, 0, 0};
    report[8] = checksum(report + 1);
    CHECK(hid_send_feature_report(h, report, sizeof report) == 9, "send feature: %ls", hid_error(h));

    unsigned char reply[9] = {0};
    CHECK(hid_get_feature_report(h, reply, sizeof reply) == 9, "get feature: %ls", hid_error(h));
    CHECK(memcmp(reply + 2, challenge, 4) == 0, "challenge %02x%02x%02x%02x not echoed: %02x%02x%02x%02x",
          challenge[0], challenge[1], challenge[2], challenge[3], reply[2], reply[3], reply[4], reply[5]);
    hid_close(h);
    hid_exit();

    /* The emulator logged exactly this call, challenge included. */
    char logged[128];
    snprintf(logged, sizeof logged, "\"op\":\"send_feature\",\"dev\":0,\"iface\":0,\"data\":\"");
    for (int i = 0; i < 9; ++i)
        snprintf(logged + strlen(logged), sizeof logged - strlen(logged), "%02x", report[i]);
    CHECK(fileContains(logFile, logged), "log %s has no line with %s", logFile, logged);

    printf("%s\n", failures ? "drop-in handshake FAILED" : "drop-in handshake passed");
    return failures ? 1 : 0;
}
