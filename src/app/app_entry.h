#pragma once

namespace velmora {

class AppContext;
class VelmoraApp;

// Entry of the application library, called once by the host after it has opened the window and
// built the platform services: binds the application-side services, prepares the window
// (1280 x 800, minimum 800 x 600, full screen, "VELMORA"), shows and focuses it, and puts the
// application root into the host's view. Returns the root.
VelmoraApp* startApplication(AppContext& context);

}  // namespace velmora
