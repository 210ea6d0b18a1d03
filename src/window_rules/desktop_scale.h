#pragma once

#include <optional>
#include <string_view>

namespace velmo {

// How many device pixels a desktop asks for each picture pixel: a whole
// number, so that every pixel becomes an exact block and nothing is
// filtered. 1 below twice the usual density.
int IntegerScaleForDpi(double dpi);

// The scale GDK_SCALE names (a whole number from 1 up); nothing when it is
// unset or not such a number, and the desktop's density decides.
std::optional<int> ScaleFromGdkScale(const char* value);

// Xft.dpi from X resources as the root window's RESOURCE_MANAGER holds them
// ("Xft.dpi:\t192" among other lines); nothing if they do not set it.
std::optional<double> XftDpiFromResources(std::string_view resources);

}  // namespace velmo
