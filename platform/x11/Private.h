// Every header of this folder includes this one: the X11 internals are the
// platform library's own, and a build that has not asked for them stops here.
#pragma once

#ifndef TEXTURE_DEMO_PLATFORM_INTERNALS
#error "platform/x11 headers are private to the platform library"
#endif
