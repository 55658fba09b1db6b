// GIO before any Qt header: its structures have members named like Qt's keywords.
#include <gio/gio.h>

#include "PointerSettingsGnome.h"

#include "PointerMapping.h"

#include <QDebug>

#include <dlfcn.h>

namespace {

// GIO is loaded when a GNOME pointer setting is first written, not at start: only GNOME-like
// sessions use it, and it brings its own libraries (GModule, libmount, libblkid, SELinux).
// The functions are declared by the GIO headers; their addresses come from the library.
struct Gio
{
#define QUILLON_GIO_FUNCTIONS(X)                                                                   \
    X(g_variant_ref_sink) X(g_variant_unref) X(g_variant_get_type) X(g_variant_type_equal)       \
    X(g_variant_new_double) X(g_variant_new_int32) X(g_settings_schema_source_get_default)        \
    X(g_settings_schema_source_lookup) X(g_settings_schema_has_key) X(g_settings_schema_get_key)  \
    X(g_settings_schema_key_get_value_type) X(g_settings_schema_key_range_check)                 \
    X(g_settings_schema_key_unref) X(g_settings_schema_unref) X(g_settings_new_full)              \
    X(g_settings_is_writable) X(g_settings_set_value) X(g_settings_sync) X(g_object_unref)
#define QUILLON_GIO_MEMBER(name) decltype(&::name) name = nullptr;
    QUILLON_GIO_FUNCTIONS(QUILLON_GIO_MEMBER)
#undef QUILLON_GIO_MEMBER

    bool loaded = false;

    Gio()
    {
        void *library = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!library) {
            qWarning().noquote() << "quillon: GNOME pointer settings unavailable:" << dlerror();
            return;
        }
        bool all = true;
#define QUILLON_GIO_RESOLVE(name)                                                                  \
    name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                             \
    all = all && name;
        QUILLON_GIO_FUNCTIONS(QUILLON_GIO_RESOLVE)
#undef QUILLON_GIO_RESOLVE
        if (!all)
            qWarning("quillon: GNOME pointer settings unavailable: GIO lacks a function");
        loaded = all;  // never unloaded: GIO keeps threads and types of its own
    }
#undef QUILLON_GIO_FUNCTIONS
};

const Gio *gio()
{
    static const Gio library;
    return library.loaded ? &library : nullptr;
}

// Writes one key and waits until the settings backend has it. Refuses, without touching
// anything, when GIO, the schema or key is missing, the key has another type, the value is out
// of the key's range or the key is locked: GSettings would abort or warn on those.
template<typename MakeValue>
bool writeKey(const char *key, MakeValue makeValue)
{
    const Gio *g = gio();
    if (!g)
        return false;
    GVariant *value = makeValue(*g);
    g->g_variant_ref_sink(value);
    bool ok = false;
    GSettingsSchemaSource *source = g->g_settings_schema_source_get_default();
    GSettingsSchema *schema =
        source ? g->g_settings_schema_source_lookup(source, PointerSettingsGnome::schemaId, TRUE) : nullptr;
    if (schema && g->g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey *schemaKey = g->g_settings_schema_get_key(schema, key);
        if (g->g_variant_type_equal(g->g_settings_schema_key_get_value_type(schemaKey), g->g_variant_get_type(value))
            && g->g_settings_schema_key_range_check(schemaKey, value)) {
            GSettings *settings = g->g_settings_new_full(schema, nullptr, nullptr);
            if (g->g_settings_is_writable(settings, key))
                ok = g->g_settings_set_value(settings, key, value);
            g->g_settings_sync();
            g->g_object_unref(settings);
        }
        g->g_settings_schema_key_unref(schemaKey);
    }
    if (schema)
        g->g_settings_schema_unref(schema);
    g->g_variant_unref(value);
    return ok;
}

} // namespace

bool PointerSettingsGnome::setPointerSpeed(unsigned speed)
{
    const double libinput = PointerMapping::libinputSpeed(speed);
    return writeKey("speed", [libinput](const Gio &g) { return g.g_variant_new_double(libinput); });
}

bool PointerSettingsGnome::setDoubleClickTime(unsigned milliseconds)
{
    if (milliseconds > unsigned(G_MAXINT32))
        return false;
    return writeKey("double-click",
                    [milliseconds](const Gio &g) { return g.g_variant_new_int32(gint32(milliseconds)); });
}

bool PointerSettingsGnome::setWheelScrollLines(unsigned)
{
    return false;
}
