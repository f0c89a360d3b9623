// The netCDF C library as every NetCDF output of the project uses it (the tables' and the
// datums'): quiet, and with the system's cause of a failure. The HDF5 library under it prints
// its error stack at every failure, and its error reporting is set per thread, so each call
// first replaces that printing, in the calling thread, by a handler that keeps the system's
// message of the failed call (the errno text of a write that failed): it is the cause a failure
// line gives, where the library's own text would say only "HDF error". A file that failed must
// never be touched again: closing or even aborting a file whose writes failed makes the library
// flush it and can crash it (1.10 does, when the failed writes were its metadata), and so does
// the HDF5 library's own handler at exit for every file still open. So that handler is not
// installed, and a failed file is left open until the process ends, unlinked by then.
#pragma once

#include <string>

namespace tides {

// Before the first call of the library: no handler at exit, and quiet.
void start_netcdf_library();
// Before every call of the library, in the calling thread.
void quiet_netcdf_library();
// The cause of the failed call that returned `status`: the system's message kept, else the
// library's text. Forgets the message kept.
std::string netcdf_failure_cause(int status);
// After a call that succeeded.
void forget_netcdf_failure();

}  // namespace tides
