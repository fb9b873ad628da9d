// An instruction that ARMv7 has and the Raspberry Pi 1's ARM1176 (ARMv6)
// lacks: movw, which loads a 16-bit constant. The processor the 32-bit ARM
// tests run on must refuse it, or a program built for ARMv7 would pass them
// and then die on the oldest boards.
int main()
{
    int value = 0;
    // The assembler is told the instruction is meant, whatever the compiler targets.
    asm volatile(".arch armv7-a\n\tmovw %0, #258" : "=r"(value));
    return value == 258 ? 0 : 1;
}
