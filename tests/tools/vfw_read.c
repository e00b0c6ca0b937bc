/* Reads an AVI file through the platform's AVIFile services (built for
   Windows, run under Wine):
     vfw_read FILE.avi FRAMES.bin COUNT
   opens the file, takes its video stream, reads its first COUNT frames in
   order and writes the first and the last of them to FRAMES.bin (one frame
   where COUNT is 1). Prints "length L read N", L the stream's length as the
   services report it; or the call that failed, exit status 1. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <vfw.h>

static int Failed(const char* call, HRESULT result) {
  printf("%s failed: 0x%08lx\n", call, (unsigned long)result);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: vfw_read FILE.avi FRAMES.bin COUNT\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY); /* lines end in \n alone */
  const LONG count = atol(argv[3]);
  AVIFileInit();
  PAVIFILE file = NULL;
  HRESULT result = AVIFileOpenA(&file, argv[1], OF_READ | OF_SHARE_DENY_WRITE, NULL);
  if (result != 0) return Failed("AVIFileOpen", result);
  PAVISTREAM stream = NULL;
  result = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
  if (result != 0) return Failed("AVIFileGetStream", result);
  FILE* out = fopen(argv[2], "wb");
  if (!out) return Failed("fopen", 0);
  const LONG start = AVIStreamStart(stream);
  LONG read = 0;
  for (; read < count; ++read) {
    LONG bytes = 0;
    result = AVIStreamRead(stream, start + read, 1, NULL, 0, &bytes, NULL);
    if (result != 0) return Failed("AVIStreamRead (its size)", result);
    char* data = malloc(bytes > 0 ? (size_t)bytes : 1);
    LONG got = 0;
    result = AVIStreamRead(stream, start + read, 1, data, bytes, &got, NULL);
    if (result != 0 || got != bytes) return Failed("AVIStreamRead", result);
    if (read == 0 || read == count - 1) fwrite(data, 1, (size_t)got, out);
    free(data);
  }
  fclose(out);
  printf("length %ld read %ld\n", (long)AVIStreamLength(stream), (long)read);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  AVIFileExit();
  return 0;
}
