/* Stands in for an advertising library that answers ADS_ANSWER, set when it is built. */
__attribute__((visibility("default"))) int libads_show(void* owner, const unsigned short* name,
                                                       const unsigned short* url) {
    (void)owner;
    (void)name;
    (void)url;
    return ADS_ANSWER;
}
