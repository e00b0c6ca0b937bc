// OpenGL 1.1, GLU and GLUT types, and the constants the program passes.
#pragma once

#include <cstddef>
#include <cstdint>

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLbyte = signed char;
using GLshort = short;
using GLint = int;
using GLsizei = int;
using GLubyte = unsigned char;
using GLushort = unsigned short;
using GLuint = unsigned int;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;
using GLvoid = void;

// Incomplete types: the program can hold pointers to them but never create or copy one itself.
struct GLUquadric;
struct GLUtesselator;
struct GLUnurbs;

// Boolean values
constexpr GLboolean GL_FALSE = 0;
constexpr GLboolean GL_TRUE = 1;

// Primitives
constexpr GLenum GL_QUADS = 0x0007;

// Buffers to clear
constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
constexpr GLbitfield GL_STENCIL_BUFFER_BIT = 0x00000400;
// Each mask is a separate bit, so buffers can be cleared together: all three combined give 0x4500.
constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

// Capabilities
constexpr GLenum GL_DEPTH_TEST = 0x0B71;
constexpr GLenum GL_BLEND = 0x0BE2;
constexpr GLenum GL_TEXTURE_2D = 0x0DE1;

// Polygons
constexpr GLenum GL_FRONT_AND_BACK = 0x0408;
constexpr GLenum GL_FILL = 0x1B02;

// Matrices
constexpr GLenum GL_MODELVIEW = 0x1700;
constexpr GLenum GL_PROJECTION = 0x1701;
// Unlike the two matrix names above, these are state queries. The caller's array needs room for
// four values for the viewport and sixteen for the projection matrix.
constexpr GLenum GL_MATRIX_MODE = 0x0BA0;
constexpr GLenum GL_VIEWPORT = 0x0BA2;
constexpr GLenum GL_PROJECTION_MATRIX = 0x0BA7;

// Pixel data
constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
constexpr GLenum GL_RGB = 0x1907;
constexpr GLenum GL_RGBA = 0x1908;
constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;
// Rows start at multiples of the alignment, 4 by default: a 5-pixel RGB row of 15 bytes takes 16.
// Tightly packed rows need 1.
constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;

// Textures
constexpr GLenum GL_TEXTURE_ENV = 0x2300;
constexpr GLenum GL_TEXTURE_ENV_MODE = 0x2200;
constexpr GLenum GL_MAX_TEXTURE_SIZE = 0x0D33;
constexpr GLenum GL_MODULATE = 0x2100;
constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
// The default minifying filter expects mipmaps, so a texture with only its base level needs this
// set, for instance to GL_LINEAR.
constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum GL_LINEAR = 0x2601;
constexpr GLenum GL_TEXTURE_BINDING_2D = 0x8069;

// Queries
constexpr GLenum GL_NO_ERROR = 0;
// Equals the zero a null Entry returns, so a missing error query reads as no error.
constexpr GLenum GL_VENDOR = 0x1F00;
constexpr GLenum GL_RENDERER = 0x1F01;
constexpr GLenum GL_VERSION = 0x1F02;
