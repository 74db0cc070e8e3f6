/*
 * Exports marked names while the library is built; otherwise expands to nothing.
 */
#pragma once

#if defined(OPTRIX_GAINMIRA_BUILD)
#define GAINMIRA_EXPORT __attribute__((visibility("default")))
#else
#define GAINMIRA_EXPORT
#endif
