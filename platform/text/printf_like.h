#pragma once

// Marks a function that formats as printf does, so that the compiler checks its calls. The C
// library behind the formatting differs: on Windows the programs use mingw-w64's C99 printf
// (__USE_MINGW_ANSI_STDIO), whose checks are gnu_printf's, not msvcrt's.
#ifdef __MINGW_PRINTF_FORMAT
#define PRINTF_LIKE(format_index, first_argument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_argument)))
#else
#define PRINTF_LIKE(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif
