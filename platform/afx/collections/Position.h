#pragma once

// An opaque scan position of a collection; null means "no element".
struct __POSITION {};
typedef __POSITION* POSITION;

#define BEFORE_START_POSITION ((POSITION)-1L)
