#include "PointerSettingsGnome.h"

#include "PointerMapping.h"

#include <gio/gio.h>

namespace {

// Writes one key and waits until the settings backend has it. Refuses, without touching
// anything, when the schema or key is missing, has another type, the value is out of the
// key's range or the key is locked: GSettings would abort or warn on those.
bool writeKey(const char *key, GVariant *value)
{
    g_variant_ref_sink(value);
    bool ok = false;
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema =
        source ? g_settings_schema_source_lookup(source, PointerSettingsGnome::schemaId, TRUE) : nullptr;
    if (schema && g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey *schemaKey = g_settings_schema_get_key(schema, key);
        if (g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), g_variant_get_type(value))
            && g_settings_schema_key_range_check(schemaKey, value)) {
            GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
            if (g_settings_is_writable(settings, key))
                ok = g_settings_set_value(settings, key, value);
            g_settings_sync();
            g_object_unref(settings);
        }
        g_settings_schema_key_unref(schemaKey);
    }
    if (schema)
        g_settings_schema_unref(schema);
    g_variant_unref(value);
    return ok;
}

} // namespace

bool PointerSettingsGnome::setPointerSpeed(unsigned speed)
{
    return writeKey("speed", g_variant_new_double(PointerMapping::libinputSpeed(speed)));
}

bool PointerSettingsGnome::setDoubleClickTime(unsigned milliseconds)
{
    if (milliseconds > unsigned(G_MAXINT32))
        return false;
    return writeKey("double-click", g_variant_new_int32(gint32(milliseconds)));
}

bool PointerSettingsGnome::setWheelScrollLines(unsigned)
{
    return false;
}
