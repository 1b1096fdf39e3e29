// std::chrono's durations, time points and clocks, for headers. In C++20, libstdc++'s <chrono>
// also brings <sstream> and the locales (for the calendar and time-zone formatting, which
// nothing here uses): a third of a second of parsing in every file that includes it, through
// the headers almost all of them. Its own header of durations and clocks has what headers need;
// with another library this is <chrono>.
#pragma once

#include <version>

#if defined(__GLIBCXX__) && __has_include(<bits/chrono.h>)
#include <bits/chrono.h>
#else
#include <chrono>
#endif
