// Setting an option of a libsane device by name from its text form, for the
// stand-ins that scan from libsane's test device.
#pragma once

#include <sane/sane.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace yx::standin {

// libsane loads its test backend for each sane_init and unloads it at
// sane_exit; held loaded, what the backend never frees stays attributable to
// it (scripts/lsan.supp names it).
inline void HoldSaneTestBackend() {
    static void *held = [] {
        void *h = dlopen("libsane-test.so.1", RTLD_LAZY | RTLD_NODELETE);
        return h ? h : dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_LAZY | RTLD_NODELETE);
    }();
    (void)held;
}

// Inactive or unknown options are left alone.
inline void SetSaneOption(SANE_Handle h, const char *name, const std::string &value) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!d) return;
        if (!d->name || std::strcmp(d->name, name) != 0) continue;
        if (!SANE_OPTION_IS_ACTIVE(d->cap)) return;
        if (d->type == SANE_TYPE_STRING) {
            std::vector<char> buf(static_cast<size_t>(d->size) + 1, 0);
            std::strncpy(buf.data(), value.c_str(), static_cast<size_t>(d->size) - 1);
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
        } else if (d->type == SANE_TYPE_BOOL) {
            SANE_Bool b = value == "yes" || value == "1" ? SANE_TRUE : SANE_FALSE;
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &b, nullptr);
        } else if (d->type == SANE_TYPE_FIXED) {
            SANE_Fixed f = SANE_FIX(std::stod(value));
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &f, nullptr);
        } else if (d->type == SANE_TYPE_INT) {
            SANE_Int v = std::stoi(value);
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
        }
        return;
    }
}

} // namespace yx::standin
