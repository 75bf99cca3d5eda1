// A module that carries nothing but its version record (2.1.0.17).
extern "C" int qor_version_fixture() { return 0; }
