/* A library whose functions have the system's calling convention (stdcall
   on 32-bit Windows), as opengl32.dll, glu32.dll and GLUT export theirs: one
   function of each table, each giving a result made of all its arguments. */
#include <windows.h>

__declspec(dllexport) unsigned APIENTRY glGenLists(int range) { return (unsigned)range * 3u + 1u; }

__declspec(dllexport) int APIENTRY
    gluScaleImage(unsigned format, int widthIn, int heightIn, unsigned typeIn, const void* dataIn, int widthOut,
                  int heightOut, unsigned typeOut, void* dataOut) {
  return (int)format + 2 * widthIn + 3 * heightIn + 5 * (int)typeIn + 7 * widthOut + 11 * heightOut +
         13 * (int)typeOut + (dataIn == dataOut);
}

__declspec(dllexport) int APIENTRY glutBitmapWidth(void* font, int character) { return 2 * character + (font != 0); }
