/* Drop-in check: linked against the system's hidapi, run with LD_LIBRARY_PATH pointing at the
 * emulator. Finds the emulated mouse, completes a plain 00H handshake, and proves that the
 * emulator was the library loaded (its path in /proc/self/maps, its log file naming this call).
 * With QUILLON_EMU_CONTROL set, a DPI switch queued through the control socket must arrive on
 * the notification interface.
 * argv[1]: the emulator's folder; argv[2]: the log file the emulator writes. */
#include <hidapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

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

/* Sends one control command and returns its reply line in reply (without the newline). */
static int control(const char *socketPath, const char *command, char *reply, size_t size)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr = {0};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath);
    if (fd < 0 || connect(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (write(fd, command, strlen(command)) != (ssize_t)strlen(command)) {
        close(fd);
        return -1;
    }
    size_t got = 0;
    while (got + 1 < size) {
        ssize_t n = read(fd, reply + got, 1);
        if (n <= 0 || reply[got] == '\n')
            break;
        got += (size_t)n;
    }
    reply[got] = '\0';
    close(fd);
    return 0;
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

    const char *controlPath = getenv("QUILLON_EMU_CONTROL");
    if (controlPath) {
        char answer[256] = "";
        /* A report reaches the handles open when it is sent. */
        hid_device *n = hid_open_path("emu:0:1");
        CHECK(control(controlPath, "dpi 0 4\n", answer, sizeof answer) == 0 && strcmp(answer, "ok") == 0,
              "control socket %s answered '%s'", controlPath, answer);
        unsigned char note[8] = {0};
        CHECK(n && hid_read_timeout(n, note, sizeof note, 2000) == 4 && note[0] == 0x06 && note[1] == 0x07
                  && note[3] == 4,
              "no DPI notification on the notification interface");
        if (n)
            hid_close(n);
    }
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
