// What the network examples print: the meaning of message statuses, of
// association rejections and aborts and of the engine's network codes, and
// the checks of their command lines. Shared by yxdicomscu and yxdicomscp.
#pragma once

#include <yx/yxdic.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace nettext {

// "0xa700 (out of resources)"
inline std::string Status(uint16_t s) {
    const char *t = nullptr;
    // Codes with a text of their own are matched whole before the default groups the rest by
    // family. 0xA900 needs its own case: the default would call it out of resources, as it does
    // 0xA7FF.
    switch (s) {
    case 0x0000: t = "success"; break;
    case 0xFF00: t = "pending"; break;
    case 0xFF01: t = "pending, optional keys not supported"; break;
    case 0xFE00: t = "cancelled"; break;
    case 0xB000: t = "warning: some sub-operations failed"; break;
    case 0xB006: t = "warning: elements discarded"; break;
    case 0xB007: t = "warning: data set does not match SOP class"; break;
    case 0x0105: t = "no such attribute"; break;
    case 0x0106: t = "invalid attribute value"; break;
    case 0x0110: t = "processing failure"; break;
    case 0x0111: t = "duplicate SOP instance"; break;
    case 0x0112: t = "no such SOP instance"; break;
    case 0x0117: t = "invalid SOP instance"; break;
    case 0x0118: t = "no such SOP class"; break;
    case 0x0119: t = "class-instance conflict"; break;
    case 0x0122: t = "SOP class not supported"; break;
    case 0x0124: t = "not authorised"; break;
    case 0x0210: t = "duplicate invocation"; break;
    case 0x0211: t = "unrecognised operation"; break;
    case 0x0212: t = "mistyped argument"; break;
    case 0x0213: t = "resource limitation"; break;
    case 0xA700: t = "out of resources"; break;
    case 0xA701: t = "out of resources: cannot count the matches"; break;
    case 0xA702: t = "out of resources: cannot perform the sub-operations"; break;
    case 0xA801: t = "move destination unknown"; break;
    case 0xA802: t = "move destination unreachable"; break;
    case 0xA900: t = "data set does not match SOP class"; break;
    default:
        // The mask keeps the top hex digit, so one text serves a family: 0xC123 & 0xF000 is
        // 0xC000, "error: cannot understand". The 0xB000 test sees just the warnings without a
        // case above, such as 0xB001, and 0xFE01 fits no family and ends as "unknown status".
        if ((s & 0xF000) == 0xA000) t = "refused: out of resources";
        else if ((s & 0xF000) == 0xC000) t = "error: cannot understand";
        else if ((s & 0xF000) == 0xB000) t = "warning";
        else t = "unknown status";
    }
    char b[16];
    snprintf(b, sizeof b, "0x%04x", s);
    // t is set on every path through the switch, so no null pointer reaches the string. Status(0)
    // gives "0x0000 (success)", the zeros coming from the %04x padding.
    return std::string(b) + " (" + t + ")";
}

// "called AE title not recognised"
inline std::string Rejection(uint8_t result, uint8_t source, uint8_t reason) {
    std::string why;
    // A reason number has a meaning only together with its source, so the source picks the table
    // first. The same number stands for different things from the user and from the two provider
    // layers, and comparing reasons alone would mix them up.
    if (source == PDU_REJECT_SOURCE_USER) {
        why = reason == PDU_REJECT_REASON_APPLICATION ? "application context name not supported"
              : reason == PDU_REJECT_REASON_CALLING   ? "calling AE title not recognised"
              : reason == PDU_REJECT_REASON_CALLED    ? "called AE title not recognised"
                                                      : "no reason given";
    } else if (source == PDU_REJECT_SOURCE_PROVIDER1) {
        why = reason == PDU_REJECT_REASON_VERSION ? "protocol version not supported" : "no reason given";
    } else if (source == PDU_REJECT_SOURCE_PROVIDER2) {
        why = reason == PDU_REJECT_REASON_CONGESTION ? "temporary congestion"
              : reason == PDU_REJECT_REASON_LIMIT    ? "local limit exceeded"
                                                     : "no reason given";
    } else {
        why = "unknown source";
    }
    // Only the transient result is marked, telling the reader that a later attempt may succeed.
    // Any other result value leaves the text bare.
    return why + (result == PDU_REJECT_RESULT_TRANSIENT ? " (transient)" : "");
}

// The reason is looked at only when the provider aborted. Every other source value gives "by the
// peer", whatever the reason says, and a provider reason without a case drops the detail.
inline std::string Abort(uint8_t source, uint8_t reason) {
    if (source != PDU_ABORT_SOURCE_PROVIDER) return "by the peer";
    switch (reason) {
    case PDU_ABORT_REASON_UNRECOGNIZED: return "by the peer's provider: unrecognised PDU";
    case PDU_ABORT_REASON_UNEXPECTED: return "by the peer's provider: unexpected PDU";
    case PDU_ABORT_REASON_UNRECOGNIZED_PARAM: return "by the peer's provider: unrecognised PDU parameter";
    case PDU_ABORT_REASON_UNEXPECTED_PARAM: return "by the peer's provider: unexpected PDU parameter";
    case PDU_ABORT_REASON_INVALID_PARAM: return "by the peer's provider: invalid PDU parameter value";
    default: return "by the peer's provider";
    }
}

// The engine's codes of a connection and of what came over it.
inline std::string Net(uint16_t code) {
    switch (code) {
    case DICOM_ERROR_MEMORY: return "out of memory";
    case DICOM_ERROR_OPEN: return "a file cannot be opened";
    case DICOM_ERROR_FORMAT: return "malformed message";
    case DICOM_ERROR_PDU_TYPE: return "unexpected or unknown PDU";
    case DICOM_ERROR_PDU_LENGTH: return "PDU of an impossible length";
    case DICOM_ERROR_PDU_ID: return "data on a presentation context that was not accepted";
    case DICOM_ERROR_NET_CONNECTION_REFUSED: return "connection refused";
    case DICOM_ERROR_NET_CONNECTION_RESET: return "connection reset by the peer";
    case DICOM_ERROR_NET_CONNECTION_ABORTED: return "connection aborted";
    case DICOM_ERROR_NET_TIME_OUT: return "timed out";
    case DICOM_ERROR_NET_HOST_NOT_FOUND: return "host not found";
    case DICOM_ERROR_NET_NO_DATA: return "host has no address";
    case DICOM_ERROR_NET_TRY_AGAIN: return "host name lookup failed, try again";
    case DICOM_ERROR_NET_ADDRESS_IN_USE: return "address in use";
    case DICOM_ERROR_NET_ADDRESS_NOT_AVAILABLE: return "address not available";
    case DICOM_ERROR_NET_ACCESS: return "permission denied";
    case DICOM_ERROR_NET_UN_REACH: return "network unreachable";
    case DICOM_ERROR_NET_DOWN: return "network down";
    case DICOM_ERROR_NET_NOT_INITIALISED: return "sockets not started";
    // A code without a text is still shown, as its decimal number: 1234 gives "status 1234".
    // Returning b builds the std::string before the local buffer goes away.
    default: {
        char b[32];
        snprintf(b, sizeof b, "status %u", code);
        return b;
    }
    }
}

// A TCP port: a whole number from 1 to 65535.
inline bool Port(const char *s, int *pPort) {
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    long v = strtol(s, &end, 10);
    // An empty string fails on *s, trailing characters on *end: "104" passes, "104x", "0" and
    // "65536" do not. The range is checked on the long, before the cast to int, and *pPort keeps
    // its old value on failure.
    if (!*s || *end || errno || v < 1 || v > 65535) return false;
    *pPort = static_cast<int>(v);
    return true;
}

// A whole number in [lo, hi].
inline bool Number(const char *s, long lo, long hi, long *pValue) {
    char *end = nullptr;
    // Cleared for the same reason as in Port: the test below must see only what this strtol call
    // reported.
    errno = 0;
    long v = strtol(s, &end, 10);
    // Both bounds are allowed values. The errno test matters when a bound is the limit of long:
    // strtol clamps an overflowing number to that limit, which would then pass the range check. On
    // failure *pValue is left as it was.
    if (!*s || *end || errno || v < lo || v > hi) return false;
    *pValue = v;
    return true;
}

// True only for a path that exists and is a directory; stat follows symbolic links, so a link to a
// folder counts. A missing path and a plain file both give false. The mode is read only after stat
// succeeds, since st is not filled in otherwise.
inline bool Folder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace nettext
