/*
 * Sets the pointer speed on an X server over XCB. Each call opens its own connection, which closes
 * when it leaves scope. It first sets the core pointer-control acceleration and then sets the
 * libinput speed property on every physical pointer that has it.
 */
#include "PointerSettingsX11.h"

#include "PointerMapping.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Connection
{
    // A null display name makes XCB use the display variable. XCB returns a connection object even
    // when it fails, so ok() checks its error state.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }
};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Replies come from malloc and are released with free. A null reply gives an empty pointer, which
// tests false.
template <typename T>
Reply<T> reply(T *r)
{
    return Reply<T>(r, &std::free);
}

xcb_atom_t existingAtom(xcb_connection_t *c, const char *name)
{
    // With only_if_exists set, the server creates no atom, so a name nothing has interned comes
    // back as NONE. A failed request also gives NONE.
    const auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool libinputSpeed(xcb_connection_t *c, double speed)
{
    const xcb_atom_t property = existingAtom(c, "libinput Accel Speed");
    const xcb_atom_t floatType = existingAtom(c, "FLOAT");
    if (property == XCB_ATOM_NONE || floatType == XCB_ATOM_NONE)
        return true;  // no libinput device on this server
    // The client must announce XInput 2.2 before it sends the XI2 device requests.
    if (!reply(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)))
        return false;
    const auto devices = reply(xcb_input_xi_query_device_reply(
        c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!devices)
        return false;
    bool ok = true;
    // The property holds 32-bit floats, so the speed is narrowed and sent as one item.
    const float value = float(speed);
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
        // Only slave (physical) pointers carry the driver's properties.
        if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
            continue;
        const auto props = reply(xcb_input_xi_list_properties_reply(
            c, xcb_input_xi_list_properties(c, it.data->deviceid), nullptr));
        // A device that is gone by the time of the listing is skipped and does not count as a
        // failure.
        if (!props)
            continue;
        const xcb_atom_t *atoms = xcb_input_xi_list_properties_properties(props.get());
        const int count = xcb_input_xi_list_properties_properties_length(props.get());
        if (std::find(atoms, atoms + count, property) == atoms + count)
            continue;
        const auto cookie = xcb_input_xi_change_property_checked(
            c, it.data->deviceid, XCB_PROP_MODE_REPLACE, XCB_INPUT_PROPERTY_FORMAT_32_BITS,
            property, floatType, 1, &value);
        // A checked request waits for the server's answer. A failing device sets ok to false, but
        // the loop still goes on to the other pointers.
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            std::free(error);
            ok = false;
        }
    }
    return ok;
}

} // namespace

bool PointerSettingsX11::setPointerSpeed(unsigned speed)
{
    Connection x;
    if (!x.ok())
        return false;
    const PointerMapping::XAcceleration a = PointerMapping::xAcceleration(speed);
    // Both trailing flags apply the acceleration fraction and the threshold together.
    const auto cookie = xcb_change_pointer_control_checked(
        x.c, int16_t(a.numerator), int16_t(a.denominator), int16_t(a.threshold), 1, 1);
    if (xcb_generic_error_t *error = xcb_request_check(x.c, cookie)) {
        std::free(error);
        return false;
    }
    // Once the core change succeeds, the result of the libinput step decides what is returned.
    return libinputSpeed(x.c, PointerMapping::libinputSpeed(speed));
}

bool PointerSettingsX11::setDoubleClickTime(unsigned)
{
    return false;
}

bool PointerSettingsX11::setWheelScrollLines(unsigned)
{
    return false;
}

bool PointerSettingsX11::setLibinputSpeed(double speed)
{
    Connection x;
    return x.ok() && libinputSpeed(x.c, speed);
}
