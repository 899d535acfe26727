// Preloaded into the app by the start-up benchmark: counts the calls that force data to the disk
// (fsync, fdatasync) and prints the count on the error output when the process ends.
#include <atomic>
#include <cstdio>
#include <dlfcn.h>

namespace {

std::atomic<int> syncs{0};

using SyncCall = int (*)(int);

int forward(const char *name, int fd)
{
    ++syncs;
    const auto next = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
    return next ? next(fd) : -1;
}

struct Report {
    ~Report() { std::fprintf(stderr, "disk syncs %d\n", syncs.load()); }
} report;

} // namespace

extern "C" int fsync(int fd)
{
    return forward("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return forward("fdatasync", fd);
}
