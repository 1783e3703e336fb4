// A certificate the web engine trusts for one host, chosen when the program is built (test
// and demo builds against a local game host); empty in a normal build.
#pragma once

namespace hostkit::gtk::build {

inline constexpr char TRUSTED_CERTIFICATE_PEM[] = R"pem()pem";
inline constexpr char TRUSTED_CERTIFICATE_HOST[] = "";

}  // namespace hostkit::gtk::build
