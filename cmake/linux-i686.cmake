# 32-bit x86 Linux, built with the host's multilib compiler (Debian's
# g++-multilib): tamsu-convert as the 32-bit Windows programs compute, for the
# tests that compare its answers with the 64-bit ones where 32-bit Windows
# programs cannot run. The program runs under qemu-i386-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
