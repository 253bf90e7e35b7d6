#pragma once
// Camera photos made at run time (nothing this large is kept in the repository), and what a
// process spends, read from /proc, for the photo benchmark.

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace brivatag::bench {

// A photo as a camera writes it: a baseline JPEG at quality 92 of smooth light with sensor grain
// (which is what makes a 48-megapixel file 10 to 20 MB). `seed` makes each one different. Made
// with the toolkit, apart from this header, which an Xlib program includes.
bool write_camera_photo(const std::string& path, int w, int h, std::uint32_t seed);

// User and system time of a process so far, in clock ticks; -1 when it is gone.
inline long cpu_ticks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// Resident memory of a process, in kB; -1 when it is gone.
inline long rss_kb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace brivatag::bench
