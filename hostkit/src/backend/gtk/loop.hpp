// What the gtk backend keeps of the application it was started for.
#pragma once

#include <string>

namespace hostkit::gtk {

// The application's name as the desktop shows it, as initialize was given it.
const std::string& product_name();

}  // namespace hostkit::gtk
