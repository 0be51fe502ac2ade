// Built as a libcurl.so.4 that has curl_global_init and nothing else of libcurl, for the test of a
// libcurl that lacks a function a URL read needs.
extern "C" int curl_global_init(long)
{
    return 0;
}
