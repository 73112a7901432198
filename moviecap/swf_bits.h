// Reading the bit-packed and little-endian fields of a SWF tag. A read
// past the end sets failed and yields 0, so a parser reads on and checks
// failed once per record instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>

struct swf_bits {
	const uint8_t *data;
	size_t size;    // bytes
	size_t pos = 0; // the byte being read
	int bit = 0;    // bits of data[pos] already read, 0..7
	bool failed = false;

	// An unsigned field of n bits (0..32), most significant bit first.
	uint32_t ub(int n)
	{
		uint32_t value = 0;
		while (n > 0) {
			if (pos >= size) {
				failed = true;
				return 0;
			}
			int take = n < 8 - bit ? n : 8 - bit; // bits taken from this byte
			uint32_t part = (data[pos] >> (8 - bit - take)) & ((1u << take) - 1);
			value = value << take | part;
			n -= take;
			bit += take;
			if (bit == 8) {
				bit = 0;
				pos++;
			}
		}
		return value;
	}

	// A signed field of n bits in two's complement.
	int32_t sb(int n)
	{
		if (n == 0)
			return 0;
		uint32_t value = ub(n);
		if (n < 32 && (value & (1u << (n - 1))))
			value |= ~0u << n;
		return static_cast<int32_t>(value);
	}

	// A 16.16 fixed-point field of n bits.
	double fb(int n)
	{
		return sb(n) / 65536.0;
	}

	// Skips to the next whole byte; records after bit fields start there.
	void align()
	{
		if (bit != 0) {
			bit = 0;
			pos++;
		}
	}

	uint8_t u8()
	{
		align();
		if (pos >= size) {
			failed = true;
			return 0;
		}
		return data[pos++];
	}

	uint16_t u16()
	{
		uint16_t low = u8();
		return static_cast<uint16_t>(low | u8() << 8);
	}

	uint32_t u32()
	{
		uint32_t low = u16();
		return low | static_cast<uint32_t>(u16()) << 16;
	}

	size_t bytes_left() const
	{
		return pos < size ? size - pos : 0;
	}

	// Skips a terminated string.
	void skip_string()
	{
		while (u8() != 0 && !failed) {
		}
	}
};
