// First on the include path of src/peripherals/: the emulated peripherals
// reach the real machine only through host/, never through its interfaces.
#error "a platform header (sys/ioctl.h) included from src/peripherals/: platform code belongs in src/host/"
