#pragma once
#include <optional>
#include <string>

namespace localservice {

// The demo texts "getmsg.php" gives for the More tab's information pages:
// "7" offers, "8" the invitation, "2" tariffs, "5" about us, "4" help.
// Other types have no page.
std::optional<std::string> informationPageText(const std::string& type);

}  // namespace localservice
