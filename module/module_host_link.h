#pragma once

class HostLink;

// The window's way to the host: the host calls and the module-wide minimise
// toggle, for every opening of this library.
HostLink& moduleHostLink();
