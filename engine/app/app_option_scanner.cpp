#include "engine/app/app_option_scanner.h"

#include "engine/app/app_option_table.h"

#include <cstring>

namespace {

// Exact name first; otherwise the one option the prefix names.
const app_option* lookup(const std::string& name) {
    const app_option* prefix_match = nullptr;
    int prefix_matches = 0;
    for (const auto& o : app_option_table()) {
        if (name == o.name) return &o;
        if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
            prefix_match = &o;
            ++prefix_matches;
        }
    }
    return prefix_matches == 1 ? prefix_match : nullptr;
}

}  // namespace

std::vector<app_scan_item> app_scan_args(const std::vector<std::string>& args) {
    std::vector<app_scan_item> out;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        app_scan_item item;
        item.text = a;
        if (a == "--") {
            for (size_t k = i + 1; k < args.size(); ++k) {
                app_scan_item rest;
                rest.kind = app_scan_item::NON_OPTION;
                rest.arg = rest.text = args[k];
                out.push_back(rest);
            }
            break;
        }
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            const auto eq = a.find('=');
            const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const app_option* o = name.empty() ? nullptr : lookup(name);
            if (!o) {
                item.kind = app_scan_item::BAD;
            } else if (o->kind != APP_ARG_NONE) {
                item.kind = app_scan_item::OPTION;
                item.code = o->code;
                item.option = o;
                if (eq != std::string::npos)
                    item.arg = a.substr(eq + 1);
                else if (i + 1 < args.size())
                    item.arg = args[++i];
                else
                    item.kind = app_scan_item::BAD;
            } else {
                item.kind = eq == std::string::npos ? app_scan_item::OPTION : app_scan_item::BAD;
                item.code = o->code;
                item.option = o;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // No short options exist.
            item.kind = app_scan_item::BAD;
        } else {
            item.kind = app_scan_item::NON_OPTION;
            item.arg = a;
        }
        out.push_back(item);
    }
    return out;
}
