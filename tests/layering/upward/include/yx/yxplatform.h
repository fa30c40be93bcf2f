/* A platform header declaring a stand-in's calls, for the check's own test. */
#define YXPLAT_API
YXPLAT_API BOOL CloseHandle(HANDLE h);
YXPLAT_API LONG AVIStreamStart(PAVISTREAM pavi);
