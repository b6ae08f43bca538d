# Cross-builds for arm64 with Debian's multiarch cross tools (crossbuild-essential-arm64 and the
# :arm64 development packages); the tests run under qemu-user-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The host's pkg-config, reading the arm64 packages' .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The emulator takes the loader and libc of the :arm64 packages, as an arm64 machine would. With -L
# /usr/aarch64-linux-gnu it took the cross compiler's loader beside the :arm64 libc of another build,
# and every forked child hung in that loader's mismatch before it could exec.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)
# Libraries and headers of the host's architecture must not be taken for arm64's.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
