#include "engine/sip/sip_version.h"

#include <sys/utsname.h>

const char* sip_lib_version() {
    return "2.4";
}

const std::string& sip_system_name() {
    static const std::string name = [] {
        utsname u{};
        if (uname(&u) != 0) return std::string("unknown");
        return std::string(u.machine) + "-" + u.sysname;
    }();
    return name;
}
