/* The floor for a whole run: the same dialogue in plain C, five numbers read
   with scanf, linked statically. No checking, so it is the least any program
   doing this job can cost. */
#include <stdio.h>

int main(void)
{
    float mark, sum = 0, lowest = 20, highest = 0;
    for (int k = 1; k <= 5; ++k) {
        printf("Sisesta %d. hinne: ", k);
        fflush(stdout);
        if (scanf("%f", &mark) != 1)
            return 1;
        sum += mark;
        if (mark < lowest)
            lowest = mark;
        if (mark > highest)
            highest = mark;
    }
    printf("%g\n", sum - highest - lowest);
    return 0;
}
