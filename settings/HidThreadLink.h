#pragma once
#include "MouseLink.h"

class Hid_Thread;

// MouseLink on the real device link.
class HidThreadLink final : public MouseLink
{
public:
    explicit HidThreadLink(Hid_Thread *hid) : hid(hid) {}

    bool run(commands::Id id, uchar *args, uchar *payload = nullptr) override;

private:
    Hid_Thread *hid;
};
