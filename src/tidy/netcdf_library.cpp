#include "tidy/netcdf_library.h"

#include <hdf5.h>
#include <netcdf.h>

#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// In a build with the leak checker: what the HDF5 library still holds at exit of a file that
// failed (left to it, as said above) is no leak of the run's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhdf5\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace tides {

namespace {

// The system's message of the innermost failure of the last failed call in this thread.
thread_local std::string system_cause;

herr_t keep_system_cause(unsigned, const H5E_error2_t* error, void* found) {
    bool& done = *static_cast<bool*>(found);
    if (done || error == nullptr || error->desc == nullptr) return 0;
    const std::string_view desc = error->desc;
    const std::string_view key = "error message = '";
    const std::size_t at = desc.find(key);
    if (at == std::string_view::npos) return 0;
    const std::size_t from = at + key.size();
    const std::size_t end = desc.find('\'', from);
    system_cause = desc.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    done = true;
    return 0;
}

herr_t on_library_error(hid_t stack, void*) {
    bool done = false;
    H5Ewalk2(stack, H5E_WALK_UPWARD, keep_system_cause, &done);
    return 0;
}

}  // namespace

void start_netcdf_library() {
    H5dont_atexit();
    quiet_netcdf_library();
}

void quiet_netcdf_library() { H5Eset_auto2(H5E_DEFAULT, on_library_error, nullptr); }

std::string netcdf_failure_cause(int status) {
    std::string cause = system_cause.empty() ? std::string(nc_strerror(status)) : system_cause;
    system_cause.clear();
    return cause;
}

void forget_netcdf_failure() { system_cause.clear(); }

}  // namespace tides
