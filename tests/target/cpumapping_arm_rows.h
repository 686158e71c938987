// The "arm" processor rows as the ARM service's reference table gives them, kept apart from the
// library's own table: processor id | short name | long name | is core | core number | next core.
#pragma once

inline const char *const kArmReferenceRows = R"(
| 0 | arm7 | ARM7 | no | - | BASE |
| 1 | arm7m | ARM7m | no | - | BASE |
| 2 | arm7tm | ARM 7tm | yes | 1 | 25 |
| 3 | arm8 | ARM 8 | yes | 2 | 24 |
| 4 | strongarm | StrongARM | yes | 6 | 24 |
| 5 | arm6 | ARM6 | no | - | BASE |
| 6 | arm9 | ARM 9 | yes | 3 | 25 |
| 7 | arm10 | ARM 10 | yes | 5 | 26 |
| 8 | armve | ARM VectorEngine | no | - | BASE |
| 9 | xscale | XScale | yes | 7 | BASE |
| 10 | arm11 | ARM 11 | yes | 8 | BASE |
| 11 | arm9e | ARM 9E | yes | 4 | 26 |
| 12 | arm720 | ARM720T | no | - | BASE |
| 13 | arm920 | ARM920T/922T | no | - | BASE |
| 14 | arm925 | ARM925T | no | - | BASE |
| 15 | arm926 | ARM926EJ-S | no | - | BASE |
| 16 | arm940 | ARM940T | no | - | BASE |
| 17 | arm946 | ARM946E-S | no | - | BASE |
| 18 | arm966 | ARM966E-S | no | - | BASE |
| 19 | arm1020 | ARM1020E/1022E | no | - | BASE |
| 20 | armxs80200 | i80200 | no | - | BASE |
| 21 | armiop321 | Intel IOP321 | no | - | BASE |
| 22 | armpxa210 | Intel PXA210 | no | - | BASE |
| 23 | armpxa250 | Intel PXA250 | no | - | BASE |
| 24 | armixp425 | Intel IXP425 | no | - | BASE |
| 25 | armmac7101 | MAC7101 | no | - | BASE |
| 26 | armmac7111 | MAC7111 | no | - | BASE |
| 27 | armmac7121 | MAC7121 | no | - | BASE |
| 28 | armmac7131 | MAC7131 | no | - | BASE |
| 29 | armmac7141 | MAC7141 | no | - | BASE |
| 30 | armstmp | STMP36xx | no | - | BASE |
| 31 | arm11t2 | ARM 11T2 | yes | 9 | BASE |
| 32 | arm1136 | ARM1136JF-S | no | - | BASE |
| 33 | armixp2350 | Intel IXP2350 | no | - | BASE |
| 34 | armixp2400 | Intel IXP2400 | no | - | BASE |
| 35 | armixp2800 | Intel IXP2800 | no | - | BASE |
| 36 | armpxa270 | Intel PXA270 | no | - | BASE |
| 37 | cortexm3 | Cortex-M3 | yes | 12 | BASE |
| 38 | armi80219 | Intel 80219 | no | - | BASE |
| 39 | armi80321 | Intel 80321 | no | - | BASE |
| 40 | armi80331 | Intel 80331 | no | - | BASE |
| 41 | feroceon | Feroceon | yes | 19 | 26 |
| 42 | arm7tdmi_s | ARM7TDMI-S | no | - | BASE |
| 43 | armpxa255 | Intel PXA255 | no | - | BASE |
| 44 | cortexa8 | Cortex-A8 | yes | 16 | 23 |
| 45 | cortexr4 | Cortex-R4 | yes | 14 | 27 |
| 46 | arm1176jzfs | ARM1176-JZFS | no | - | BASE |
| 47 | arm1176jzs | ARM1176-JZS | no | - | BASE |
| 48 | cortexa9 | Cortex-A9 | yes | 17 | 23 |
| 49 | cortexm0 | Cortex-M0 | yes | 10 | 22 |
| 50 | cortexm1 | Cortex-M1 | yes | 11 | 22 |
| 51 | pj4 | PJ4 | yes | 20 | BASE |
| 52 | pj4v6 | PJ4v6 | yes | 21 | BASE |
| 53 | arm11mp | ARM11 MPCore | no | - | BASE |
| 54 | cortexm4 | Cortex-M4 | yes | 13 | BASE |
| 55 | cortexa5 | Cortex-A5 | yes | 15 | 23 |
| 56 | cortexa15 | Cortex-A15 | yes | 18 | 23 |
| 57 | armv6m | ARMv6-M | yes | 22 | BASE |
| 58 | cortexa | Cortex-A | yes | 23 | BASE |
| 59 | armv4 | ARM v4 | yes | 24 | BASE |
| 60 | armv4t | ARM v4T | yes | 25 | BASE |
| 61 | armv5 | ARM v5 | yes | 26 | BASE |
| 63 | cortexr | Cortex-R | yes | 27 | BASE |
| 64 | cortexr5 | Cortex-R5 | yes | 28 | 27 |
| 65 | cortexr7 | Cortex-R7 | yes | 29 | 27 |
| 66 | cortexa7 | Cortex-A7 | yes | 30 | 23 |
| 67 | cortexm0plus | Cortex-M0+ | yes | 31 | 22 |
| 68 | cortexm4f | Cortex-M4F | yes | 32 | 13 |
| 69 | cortexr4f | Cortex-R4F | yes | 33 | 27 |
| 70 | cortexa12 | Cortex-A12 | yes | 34 | 23 |
| 71 | cortexa17 | Cortex-A17 | yes | 35 | 23 |
| 72 | cortexav8 | Cortex-A v8 | yes | 36 | 23 |
| 73 | cortexa53 | Cortex-A53 | yes | 37 | 36 |
| 74 | cortexa57 | Cortex-A57 | yes | 38 | 36 |
| 75 | cortexr5f | Cortex-R5F | yes | 39 | 27 |
| 76 | cortexm7 | Cortex-M7 | yes | 40 | 13 |
| 81 | cortexa72 | Cortex-A72 | yes | 46 | 36 |
| 82 | cortexa73 | Cortex-A73 | yes | 47 | 36 |
| 89 | cortexm23 | Cortex-M23 | yes | 49 | 10 |
| 90 | cortexm33 | Cortex-M33 | yes | 50 | 13 |
| 91 | cortexa55 | Cortex-A55 | yes | 51 | 36 |
| 92 | cortexa75 | Cortex-A75 | yes | 52 | 36 |
| 93 | kryo | Kryo | yes | 53 | 36 |
| 94 | cortexm35p | Cortex-M35P | yes | 54 | 13 |
| 95 | cortexa76 | Cortex-A76 | yes | 55 | 36 |
| 96 | cortexa76ae | Cortex-A76AE | yes | 56 | 36 |
| 97 | kryo280g | Kryo280-Gold | yes | 57 | 36 |
| 98 | kryo250g | Kryo250-Gold | yes | 58 | 36 |
| 99 | kryo250s | Kryo250-Silver | yes | 59 | 36 |
| 100 | kryo260g | Kryo260-Gold | yes | 60 | 36 |
| 101 | kryo260s | Kryo260-Silver | yes | 61 | 36 |
| 102 | kryo360g | Kryo360-Gold | yes | 62 | 36 |
| 103 | kryo360s | Kryo360-Silver | yes | 63 | 36 |
| 104 | kryo385g | Kryo385-Gold | yes | 64 | 36 |
| 105 | kryo385s | Kryo385-Silver | yes | 65 | 36 |
| 106 | kryo460g | Kryo460-Gold | yes | 66 | 36 |
| 107 | kryo460s | Kryo460-Silver | yes | 67 | 36 |
| 108 | kryo280s | Kryo280-Silver | yes | 68 | 36 |
| 109 | cortexa77 | Cortex-A77 | yes | 69 | 36 |
| 110 | cortexa78 | Cortex-A78 | yes | 70 | 36 |
| 111 | cortexx1 | Cortex-X1 | yes | 71 | 36 |
| 112 | kryo465g | Kryo465-Gold | yes | 72 | 36 |
| 113 | kryo465s | Kryo465-Silver | yes | 73 | 36 |
| 114 | kryo468g | Kryo468-Gold | yes | 74 | 36 |
| 115 | kryo468s | Kryo468-Silver | yes | 75 | 36 |
| 116 | kryo470g | Kryo470-Gold | yes | 76 | 36 |
| 117 | kryo470s | Kryo470-Silver | yes | 77 | 36 |
| 118 | kryo475g | Kryo475-Gold | yes | 78 | 36 |
| 119 | kryo475s | Kryo475-Silver | yes | 79 | 36 |
| 120 | kryo485g | Kryo485-Gold | yes | 80 | 36 |
| 121 | kryo485s | Kryo485-Silver | yes | 81 | 36 |
| 122 | kryo490g | Kryo490-Gold | yes | 82 | 36 |
| 123 | kryo490s | Kryo490-Silver | yes | 83 | 36 |
| 124 | kryo495g | Kryo495-Gold | yes | 84 | 36 |
| 125 | kryo495s | Kryo495-Silver | yes | 85 | 36 |
| 126 | kryo585g | Kryo585-Gold | yes | 86 | 36 |
| 127 | kryo585s | Kryo585-Silver | yes | 87 | 36 |
| 128 | cortexr8 | Cortex-R8 | yes | 41 | 27 |
| 129 | cortexrv8 | Cortex-R v8 | yes | 44 | 27 |
| 130 | cortexr52 | Cortex-R52 | yes | 45 | 44 |
| 131 | cortexa32 | Cortex-A32 | yes | 42 | 36 |
| 132 | cortexa35 | Cortex-A35 | yes | 43 | 36 |
)";
