/* features.h - the C library identification that the C++ library's
   configuration header asks for. This C library is no glibc: every
   version test answers no. */
#ifndef QUADREL_DOS_FEATURES_H
#define QUADREL_DOS_FEATURES_H

#define __GLIBC_PREREQ(major, minor) 0

#endif
