// Converting runs of bytes to and from hex digits, and the record writer. Large files are mostly
// 16-byte records, so where the processor has SSE2 (every x86-64 does) 16 bytes at a time are
// converted in vector registers; everything else goes through the digit tables.
#include "engine/hex_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

__m128i load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void store16(char* p, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
}
unsigned sumOfSums(__m128i sums) {
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// The values of 16 hex digits; lanes that hold no hex digit are set in bad.
__m128i digitValues(__m128i chars, __m128i& bad) {
    const __m128i digit = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    // Setting bit 5 turns 'A'-'F' into 'a'-'f' and no other character into one of them.
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_or_si128(is_digit, is_letter), _mm_setzero_si128()));
    return _mm_or_si128(_mm_and_si128(is_digit, digit),
                        _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Digit values high, low, high, low ... to bytes, one in the low half of each 16-bit lane.
__m128i joinDigitPairs(__m128i values) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4),
                        _mm_srli_epi16(values, 8));
}

// Values 0-15 to their upper-case digits.
__m128i digitChars(__m128i values) {
    const __m128i above_nine = _mm_cmpgt_epi8(values, _mm_set1_epi8(9));
    return _mm_add_epi8(_mm_add_epi8(values, _mm_set1_epi8('0')),
                        _mm_and_si128(above_nine, _mm_set1_epi8(7)));
}

#endif

}  // namespace

bool decodeHexBytes(const char* text, std::size_t count, char* out, unsigned& sum) {
    std::size_t i = 0;
    unsigned bad = 0;
#if defined(__SSE2__)
    __m128i bad_lanes = _mm_setzero_si128();
    __m128i sums = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i first = joinDigitPairs(digitValues(load16(text + 2 * i), bad_lanes));
        const __m128i second = joinDigitPairs(digitValues(load16(text + 2 * i + 16), bad_lanes));
        const __m128i bytes = _mm_packus_epi16(first, second);
        store16(out + i, bytes);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    sum += sumOfSums(sums);
    bad = static_cast<unsigned>(_mm_movemask_epi8(bad_lanes));
#endif
    for (; i < count; ++i) {
        const unsigned byte = hexPairAt(text + 2 * i);
        bad |= byte & kBadHexPair;
        sum += byte;
        out[i] = static_cast<char>(byte);
    }
    return bad == 0;
}

char* encodeHexBytes(const char* bytes, std::size_t count, char* out, unsigned& sum) {
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i value = load16(bytes + i);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), _mm_set1_epi8(0x0F));
        const __m128i low = _mm_and_si128(value, _mm_set1_epi8(0x0F));
        store16(out + 2 * i, digitChars(_mm_unpacklo_epi8(high, low)));
        store16(out + 2 * i + 16, digitChars(_mm_unpackhi_epi8(high, low)));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(value, _mm_setzero_si128()));
    }
    sum += sumOfSums(sums);
#endif
    for (; i < count; ++i) {
        const unsigned byte = static_cast<unsigned char>(bytes[i]);
        sum += byte;
        putHexByte(out + 2 * i, byte);
    }
    return out + 2 * count;
}

namespace {

#if defined(__SSE2__)

// A data record of 16 bytes, the usual line, with everything in one place.
char* putRecord16(char* out, std::uint16_t address, const char* bytes) {
    const unsigned high_address = address >> 8;
    const unsigned low_address = address & 0xFF;
    out[0] = ':';
    out[1] = '1';
    out[2] = '0';
    std::memcpy(out + 3, kHexDigitPairs[high_address].data(), 2);
    std::memcpy(out + 5, kHexDigitPairs[low_address].data(), 2);
    out[7] = '0';
    out[8] = '0';
    const __m128i value = load16(bytes);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), _mm_set1_epi8(0x0F));
    const __m128i low = _mm_and_si128(value, _mm_set1_epi8(0x0F));
    store16(out + 9, digitChars(_mm_unpacklo_epi8(high, low)));
    store16(out + 25, digitChars(_mm_unpackhi_epi8(high, low)));
    const unsigned sum =
        0x10 + high_address + low_address + sumOfSums(_mm_sad_epu8(value, _mm_setzero_si128()));
    std::memcpy(out + 41, kHexDigitPairs[(0x100 - (sum & 0xFF)) & 0xFF].data(), 2);
    out[43] = '\r';
    out[44] = '\n';
    return out + 45;
}

#endif

}  // namespace

char* putDataRecords(char* out, const char* bytes, std::size_t count, std::size_t per_line,
                     std::uint16_t address, char fill) {
    for (std::size_t i = 0; i < count;
         ++i, bytes += per_line, address = static_cast<std::uint16_t>(address + per_line)) {
        const std::string_view chunk(bytes, per_line);
        if (allBytesAre(chunk, fill)) {
            continue;
        }
#if defined(__SSE2__)
        if (per_line == 16) {
            out = putRecord16(out, address, bytes);
            continue;
        }
#endif
        out = putRecord(out, 0x00, address, chunk);
    }
    return out;
}

char* putRecord(char* out, unsigned type, std::uint16_t address, std::string_view bytes) {
    const unsigned count = static_cast<unsigned>(bytes.size());
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    *out++ = ':';
    out = putHexByte(out, count);
    out = putHexByte(out, address >> 8);
    out = putHexByte(out, address & 0xFF);
    out = putHexByte(out, type);
    out = encodeHexBytes(bytes.data(), count, out, sum);
    out = putHexByte(out, (0x100 - (sum & 0xFF)) & 0xFF);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}
