// Built as a libarchive.so.13 that has archive_errno and nothing else of libarchive, for the test
// of a libarchive that lacks a function reading and unpacking need.
extern "C" int archive_errno(void*)
{
    return 0;
}
