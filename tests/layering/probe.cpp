// Compiled by the layering check with one header and one library's include
// roots: it builds exactly when that library may include the header.
#include PROBE_HEADER
