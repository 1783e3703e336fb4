"""End-to-end tests of the client on a Wayland compositor, weston's headless backend."""
