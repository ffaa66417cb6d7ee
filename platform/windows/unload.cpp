// The C++ runtime that is linked into the DLL sets 73 KiB aside for exceptions at every load, and
// expects the end of the process to take them back. The audio process may outlive many loads.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

[[gnu::destructor]] void release_runtime_memory() { __gnu_cxx::__freeres(); }

}  // namespace
