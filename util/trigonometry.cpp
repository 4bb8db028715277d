// Sine and cosine, correctly rounded (the double nearest to the exact value)
// for every double, in two steps as Ziv proposed. The fast step reduces the
// angle to [-π/4, π/4] as a sum of two doubles, splits it into i/128 plus a
// rest below 1/256, and combines sin and cos of i/128 from a table with short
// series for the rest, in double-double arithmetic with an error bound below
// 2^-65 of the result. Where the result lies so near the midpoint between two
// doubles that this bound does not decide the rounding (about one result in
// three thousand), a slow step redoes the work in 256-bit fixed point with integers.
// Every step is an IEEE double operation or an integer one, so the result does
// not depend on the compiler or the C runtime; CMake compiles this file with
// -ffp-contract=off.
#include "util/trigonometry.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;  // just below π/4

// π/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 within 2^-119. The first two have 33
// significant bits: their products with a quadrant count below 2^20 are exact.
constexpr double kHalfPi1 = 0x1.921fb544p0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kSmallReductionLimit = 0x1p20;

// π/2 as a sum of two doubles, within 2^-107.
constexpr double kHalfPiHigh = 0x1.921fb54442d18p0;
constexpr double kHalfPiLow = 0x1.1a62633145c07p-54;

// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to the nearest integer.
constexpr double kRoundingShift = 0x1.8p52;

// The binary digits of 2/π after the point, 32 to a word, the first word first
// (computed in integers from Machin's formula for π). Enough for every finite
// double: the largest needs the digits up to the 1216th in the fast reduction
// and up to the 1344th in the slow one.
constexpr uint32_t kTwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
    0xA9E39161, 0x5EE61B08, 0x6599855F, 0x14A06840, 0x8DFFD880, 0x4D732731, 0x06061556, 0xCA73A8C9,
};
constexpr int kTwoOverPiWords = sizeof kTwoOverPiBits / sizeof kTwoOverPiBits[0];

// The series of sin d - d and cos d - 1 for |d| up to a hair beyond 1/256,
// each coefficient the double nearest to (-1)^n / (2n+1)! or (-1)^n / (2n)!.
// The first term left out is below 2^-82 of d (sine) and 2^-79 (cosine).
constexpr double kSin3 = -0x1.5555555555555p-3;
constexpr double kSin5 = 0x1.1111111111111p-7;
constexpr double kSin7 = -0x1.a01a01a01a01ap-13;
constexpr double kCos4 = 0x1.5555555555555p-5;
constexpr double kCos6 = -0x1.6c16c16c16c17p-10;

// sin(i/128) and cos(i/128) for i = 0..101, each as a sum of two doubles (the
// nearest double, then the double nearest to what it leaves; together within
// 2^-106 of the value), and the first parts split into two halves of at most
// 26 significant bits for Dekker's product. Computed from the series in
// 400-bit integer arithmetic.
struct TableEntry {
  double sineHigh, sineLow, sineHighUpper, sineHighLower;
  double cosineHigh, cosineLow, cosineHighUpper, cosineHighLower;
};
constexpr TableEntry kTable[] = {
    {0.0, 0.0, 0.0, 0.0, 0x1.0000000000000p+0, 0.0, 0x1.0000000000000p+0, 0.0},
    {0x1.fffeaaaaeeeefp-8, -0x1.e45e2ec67b77cp-62, 0x1.fffeaa8000000p-8, 0x1.5777778000000p-35,
     0x1.fffc000155552p-1, 0x1.f4a01a0196daep-55, 0x1.fffc000000000p-1, 0x1.5555200000000p-33},
    {0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63, 0x1.fffaaa8000000p-7, 0x1.77776a8000000p-34,
     0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55, 0x1.fff0000000000p-1, 0x1.55549f0000000p-29},
    {0x1.7ff7001033255p-6, 0x1.efe2b51527336p-64, 0x1.7ff7000000000p-6, 0x1.0332550000000p-34,
     0x1.ffdc006bff7e6p-1, 0x1.ae6dae86977bdp-55, 0x1.ffdc008000000p-1, -0x1.40081a0000000p-29},
    {0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffeaab0000000p-6, -0x1.1117910000000p-34,
     0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55, 0x1.ffc0018000000p-1, -0x1.556c168000000p-28},
    {0x1.3feb2b12d45d5p-5, 0x1.4ec54203d1c11p-60, 0x1.3feb2b0000000p-5, 0x1.2d45d50000000p-33,
     0x1.ff9c03414a7bap-1, 0x1.991f4be6c59bfp-57, 0x1.ff9c038000000p-1, -0x1.f5ac230000000p-28},
    {0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.7fdc010000000p-5, 0x1.97dd480000000p-36,
     0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56, 0x1.ff70068000000p-1, 0x1.fefccf8000000p-28},
    {0x1.bfc6d78586dacp-5, 0x1.8e4fd03dbf236p-62, 0x1.bfc6d78000000p-5, 0x1.61b6b00000000p-35,
     0x1.ff3c0c8103a31p-1, 0x1.4856dbddc0e66p-56, 0x1.ff3c0c8000000p-1, 0x1.03a3100000000p-33},
    {0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ffaaaf0000000p-5, -0x1.12b1250000000p-33,
     0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55, 0x1.ff00158000000p-1, -0x1.5b05968000000p-28},
    {0x1.1fc343d808befp-4, -0x1.f3d32e6f3be4fp-58, 0x1.1fc3440000000p-4, -0x1.3fba088000000p-31,
     0x1.febc222a8ef9fp-1, 0x1.7934934f54c77p-58, 0x1.febc220000000p-1, 0x1.5477cf8000000p-28},
    {0x1.3facb12d1755bp-4, -0x1.921915299468bp-58, 0x1.3facb10000000p-4, 0x1.68baad8000000p-31,
     0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57, 0x1.fe70340000000p-1, 0x1.29ef6f0000000p-29},
    {0x1.5f911fd10b737p-4, -0x1.0184f02be9102p-58, 0x1.5f91200000000p-4, -0x1.77a4648000000p-31,
     0x1.fe1c4c3c873ebp-1, -0x1.5a9c9057c4a02p-60, 0x1.fe1c4c0000000p-1, 0x1.e439f58000000p-28},
    {0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.7f70100000000p-4, 0x1.92a8720000000p-31,
     0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55, 0x1.fdc06c0000000p-1, -0x1.0328ca0000000p-30},
    {0x1.9f4902d55d1f9p-4, 0x1.2696d7eac1dc1p-58, 0x1.9f49030000000p-4, -0x1.5517038000000p-31,
     0x1.fd5c94b43e000p-1, -0x1.2e768cb4f92f9p-57, 0x1.fd5c948000000p-1, 0x1.a1f0000000000p-28},
    {0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.bf1b788000000p-4, -0x1.4be3718000000p-31,
     0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57, 0x1.fcf0c80000000p-1, 0x1.d336200000000p-34},
    {0x1.dee6f16c1cce6p-4, -0x1.50f8e2fb71673p-59, 0x1.dee6f18000000p-4, -0x1.3e331a0000000p-32,
     0x1.fc7d078d1bc88p-1, 0x1.075d2447db685p-55, 0x1.fc7d078000000p-1, 0x1.a379100000000p-30},
    {0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.feaaef0000000p-4, -0x1.7911ca0000000p-32,
     0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55, 0x1.fc01550000000p-1, 0x1.3eade98000000p-28},
    {0x1.0f3378ddd71d1p-3, 0x1.d8468724f0f9ep-57, 0x1.0f33790000000p-3, -0x1.1147178000000p-30,
     0x1.fb7db2bfe0695p-1, 0x1.21dadf4f65ab1p-55, 0x1.fb7db28000000p-1, 0x1.ff034a8000000p-28},
    {0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.1f0d3d8000000p-3, -0x1.40c5440000000p-33,
     0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58, 0x1.faf2228000000p-1, -0x1.c3b42d0000000p-29},
    {0x1.2ee285e4ab88fp-3, -0x1.e4d0f05dee058p-57, 0x1.2ee2860000000p-3, -0x1.b547710000000p-31,
     0x1.fa5ea641c36f2p-1, 0x1.04da6ed17cc7cp-59, 0x1.fa5ea68000000p-1, -0x1.f1e4870000000p-28},
    {0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.3eb3130000000p-3, -0x1.d14c9a8000000p-30,
     0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55, 0x1.f9c3408000000p-1, 0x1.3e62140000000p-28},
    {0x1.4e7ea4dc5f27bp-3, 0x1.949db2ac072fcp-58, 0x1.4e7ea50000000p-3, -0x1.1d06c28000000p-30,
     0x1.f91ff40374d01p-1, -0x1.7d03f4d3a9e4cp-57, 0x1.f91ff40000000p-1, 0x1.ba68080000000p-32},
    {0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.5e44fd0000000p-3, -0x1.7b64340000000p-33,
     0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55, 0x1.f874c30000000p-1, -0x1.e1130a0000000p-29},
    {0x1.6e05dc05a4d4cp-3, -0x1.32c5c8b81c919p-66, 0x1.6e05dc0000000p-3, 0x1.6935300000000p-33,
     0x1.f7c1afeffde24p-1, -0x1.8f55bc47540b1p-56, 0x1.f7c1b00000000p-1, -0x1.0021dc0000000p-29},
    {0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.7dc1030000000p-3, -0x1.14352c0000000p-33,
     0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55, 0x1.f706be0000000p-1, -0x1.84c7900000000p-31},
    {0x1.8d7632efaa944p-3, -0x1.20fa262cbb953p-57, 0x1.8d76330000000p-3, -0x1.0556bc0000000p-31,
     0x1.f643efeb82acdp-1, 0x1.6b00ac1fe28acp-56, 0x1.f643f00000000p-1, -0x1.47d5330000000p-29},
    {0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.9d252d0000000p-3, 0x1.9d86240000000p-32,
     0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57, 0x1.f579490000000p-1, -0x1.804c348000000p-28},
    {0x1.accdb297a0765p-3, -0x1.9883b57d6cdeap-58, 0x1.accdb28000000p-3, 0x1.7a07650000000p-31,
     0x1.f4a6cbd1e3a79p-1, 0x1.13df0edaebb57p-55, 0x1.f4a6cc0000000p-1, -0x1.70e2c38000000p-28},
    {0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.bc6f850000000p-3, -0x1.239e670000000p-31,
     0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57, 0x1.f3cc7c0000000p-1, 0x1.d9e8b70000000p-28},
    {0x1.cc0a6588289a3p-3, -0x1.868d09bc87c6bp-57, 0x1.cc0a658000000p-3, 0x1.0513460000000p-32,
     0x1.f2ea5d753ffedp-1, 0x1.cc4215f56d583p-55, 0x1.f2ea5d8000000p-1, -0x1.5800260000000p-30},
    {0x1.db9e15fb5a5d0p-3, -0x1.32e20d6cc6fc2p-57, 0x1.db9e160000000p-3, -0x1.2968c00000000p-33,
     0x1.f20073086649fp-1, 0x1.b940416c1984bp-56, 0x1.f200730000000p-1, 0x1.0cc93e0000000p-30},
    {0x1.eb2a57f8ae5a3p-3, -0x1.0be06af572cebp-57, 0x1.eb2a580000000p-3, -0x1.d469740000000p-33,
     0x1.f10ec09c5873bp-1, 0x1.d9072762c1283p-55, 0x1.f10ec08000000p-1, 0x1.c5873b0000000p-29},
    {0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.faaeed8000000p-3, -0x1.8675448000000p-30,
     0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55, 0x1.f0154a0000000p-1, -0x1.0422be0000000p-30},
    {0x1.0515cbf65155cp-2, -0x1.9b8c29dfd8ec7p-56, 0x1.0515cc0000000p-2, -0x1.35d5480000000p-31,
     0x1.ef141300d2f26p-1, -0x1.2aa1b08ded372p-55, 0x1.ef14130000000p-1, 0x1.a5e4c00000000p-34},
    {0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56, 0x1.0cd00d0000000p-2, -0x1.0c9bca0000000p-30,
     0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59, 0x1.ee0b1f8000000p-1, 0x1.e0788e0000000p-28},
    {0x1.14861aa94ddebp-2, -0x1.be881b5b615a4p-57, 0x1.14861a8000000p-2, 0x1.4a6ef58000000p-29,
     0x1.ecfa744d5efa1p-1, -0x1.56d0a4af541d0p-58, 0x1.ecfa748000000p-1, -0x1.95082f8000000p-28},
    {0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56, 0x1.1c37d68000000p-2, -0x1.9ca3c50000000p-29,
     0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55, 0x1.ebe2150000000p-1, -0x1.1220b00000000p-30},
    {0x1.23e52111aaf36p-2, -0x1.4f080334eff18p-56, 0x1.23e5210000000p-2, 0x1.1aaf360000000p-30,
     0x1.eac2061bbaf4fp-1, 0x1.2c1d53e94658dp-57, 0x1.eac2060000000p-1, 0x1.bbaf4f0000000p-29},
    {0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.2b8ddc8000000p-2, -0x1.e0a5b08000000p-29,
     0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55, 0x1.e99a4c0000000p-1, 0x1.d3e6c18000000p-28},
    {0x1.3331e94049f87p-2, 0x1.e0cb6b40c302cp-56, 0x1.3331e98000000p-2, -0x1.fdb03c8000000p-29,
     0x1.e86aebf29a9edp-1, 0x1.9397afdbb58a7p-55, 0x1.e86aec0000000p-1, -0x1.acac260000000p-30},
    {0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63, 0x1.3ad1298000000p-2, -0x1.2c58500000000p-31,
     0x1.e733ea0193d40p-1, -0x1.6428b3546ce13p-55, 0x1.e733ea0000000p-1, 0x1.93d4000000000p-33},
    {0x1.426b7e69ee697p-2, -0x1.f09c75705c59fp-56, 0x1.426b7e8000000p-2, -0x1.6119690000000p-30,
     0x1.e5f54b436e9d0p-1, 0x1.7eb0fd02fc8bcp-55, 0x1.e5f54b8000000p-1, -0x1.e48b180000000p-28},
    {0x1.4a00c9b0f3d20p-2, 0x1.823ba6bb08eadp-56, 0x1.4a00c98000000p-2, 0x1.879e900000000p-29,
     0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55, 0x1.e4af148000000p-1, 0x1.95224e0000000p-28},
    {0x1.5190ecf68a77ap-2, 0x1.b357155eef0f3p-56, 0x1.5190ed0000000p-2, -0x1.2eb10c0000000p-31,
     0x1.e3614b680d6a5p-1, -0x1.27793aa015237p-56, 0x1.e3614b8000000p-1, -0x1.7f295b0000000p-29},
    {0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.591bca0000000p-2, -0x1.7429a40000000p-32,
     0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636bp-58, 0x1.e20bf48000000p-1, 0x1.acd6c10000000p-29},
    {0x1.60a1429078775p-2, 0x1.b1fd80ba89133p-58, 0x1.60a1428000000p-2, 0x1.0787750000000p-30,
     0x1.e0af15a03dbcep-1, 0x1.fe8e702771ae6p-58, 0x1.e0af158000000p-1, 0x1.01ede70000000p-28},
    {0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.6821388000000p-2, 0x1.1c6bfb8000000p-29,
     0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55, 0x1.df4ab40000000p-1, -0x1.4278a20000000p-29},
    {0x1.6f9b8e33a0255p-2, 0x1.42bc14ee9da0dp-56, 0x1.6f9b8e0000000p-2, 0x1.9d012a8000000p-29,
     0x1.ddded50f228d6p-1, -0x1.e80c8d42ba2bfp-57, 0x1.ddded50000000p-1, 0x1.e451ac0000000p-30},
    {0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.7710258000000p-2, -0x1.44def60000000p-29,
     0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58, 0x1.dc6b7e8000000p-1, 0x1.ccac890000000p-28},
    {0x1.7e7ee03c86d4ep-2, -0x1.b63bcdabf5af2p-56, 0x1.7e7ee00000000p-2, 0x1.e436a70000000p-29,
     0x1.daf0b6b888e83p-1, 0x1.a249e2b5e5ceap-55, 0x1.daf0b68000000p-1, 0x1.c447418000000p-28},
    {0x1.85e7a12826949p-2, 0x1.8a40e9b5face0p-56, 0x1.85e7a10000000p-2, 0x1.4134a48000000p-29,
     0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55, 0x1.d96e830000000p-1, -0x1.1cac480000000p-30},
    {0x1.8d4a4a774992fp-2, 0x1.44a02ea766326p-56, 0x1.8d4a4a8000000p-2, -0x1.16cda20000000p-31,
     0x1.d7e4e97e17b4ap-1, -0x1.3b770352bed94p-57, 0x1.d7e4e98000000p-1, -0x1.e84b600000000p-33},
    {0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.94a6be8000000p-2, 0x1.f546c50000000p-30,
     0x1.d653f073e4040p-1, -0x1.76236434bec37p-55, 0x1.d653f08000000p-1, -0x1.837f800000000p-30},
    {0x1.9bfce02e80510p-2, 0x1.09e39a320b0a4p-56, 0x1.9bfce00000000p-2, 0x1.7402880000000p-29,
     0x1.d4bb9e1c619e0p-1, 0x1.f34bb77858f61p-55, 0x1.d4bb9e0000000p-1, 0x1.c619e00000000p-29},
    {0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.a34c920000000p-2, -0x1.9d799b0000000p-29,
     0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56, 0x1.d31bf90000000p-1, -0x1.3941fd0000000p-28},
    {0x1.aa95b63a09277p-2, -0x1.6293eb13c0381p-57, 0x1.aa95b60000000p-2, 0x1.d0493b8000000p-29,
     0x1.d1750727d94f0p-1, 0x1.0d52b1ec1a48ep-55, 0x1.d175070000000p-1, 0x1.3eca780000000p-28},
    {0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.b1d8308000000p-2, -0x1.66f4f48000000p-29,
     0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55, 0x1.cfc6cf8000000p-1, 0x1.2956cf8000000p-28},
    {0x1.b913e30dbac43p-2, -0x1.e38ad2f6c3ff1p-56, 0x1.b913e30000000p-2, 0x1.b758860000000p-31,
     0x1.ce115909a82e5p-1, 0x1.1f139bb31109ap-55, 0x1.ce11590000000p-1, 0x1.3505ca0000000p-30},
    {0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57, 0x1.c048b18000000p-2, -0x1.3afd740000000p-32,
     0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57, 0x1.cc54aa0000000p-1, 0x1.594b970000000p-28},
    {0x1.c7767ec7fd19ep-2, -0x1.eb14d1a3d5826p-58, 0x1.c7767f0000000p-2, -0x1.c017310000000p-29,
     0x1.ca90c9fc67d0bp-1, -0x1.46a81485e3462p-57, 0x1.ca90ca0000000p-1, -0x1.cc17a80000000p-32},
    {0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.ce9d2e0000000p-2, 0x1.ea528f8000000p-29,
     0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56, 0x1.c8c5bf8000000p-1, 0x1.9c35080000000p-30},
    {0x1.d5bca34047661p-2, 0x1.28a44a75fc29cp-56, 0x1.d5bca38000000p-2, -0x1.fdc4cf8000000p-29,
     0x1.c6f39208be53bp-1, -0x1.741dbfbaadb42p-55, 0x1.c6f3920000000p-1, 0x1.17ca760000000p-30},
    {0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.dcd4c18000000p-2, -0x1.66b1b30000000p-29,
     0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa880p-57, 0x1.c51a488000000p-1, 0x1.c58baf0000000p-28},
    {0x1.e3e56c1582a69p-2, -0x1.0a4821099f88fp-58, 0x1.e3e56c0000000p-2, 0x1.582a690000000p-30,
     0x1.c339eb01ddd81p-1, -0x1.caaf5ee82c5c0p-55, 0x1.c339eb0000000p-1, 0x1.ddd8100000000p-33},
    {0x1.eaee8744b05f0p-2, -0x1.789b43c9b027dp-58, 0x1.eaee878000000p-2, -0x1.da7d080000000p-29,
     0x1.c1528065b7d50p-1, -0x1.892111312e828p-55, 0x1.c152808000000p-1, -0x1.a482b00000000p-29},
    {0x1.f1eff6bc4f97bp-2, 0x1.17212f8a7525cp-56, 0x1.f1eff68000000p-2, 0x1.e27cbd8000000p-29,
     0x1.bf641081e7536p-1, 0x1.b7bd71628a9a1p-55, 0x1.bf64108000000p-1, 0x1.e753600000000p-33},
    {0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.f8e99e8000000p-2, -0x1.2a86d20000000p-31,
     0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56, 0x1.bd6ea30000000p-1, 0x1.0294f50000000p-29},
    {0x1.ffdb628d2f57ap-2, 0x1.f4a992e905b6ap-57, 0x1.ffdb628000000p-2, 0x1.a5eaf40000000p-31,
     0x1.bb723fe630f32p-1, 0x1.72bd2452d0a39p-56, 0x1.bb72400000000p-1, -0x1.9cf0ce0000000p-29},
    {0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.0362938000000p-1, 0x1.c699550000000p-29,
     0x1.b96eeef58840ep-1, 0x1.45a3cc78fade0p-58, 0x1.b96eef0000000p-1, -0x1.4ef7e40000000p-30},
    {0x1.06d3686946e5bp-1, 0x1.3f5ae4538ff1bp-55, 0x1.06d3688000000p-1, -0x1.6b91a50000000p-29,
     0x1.b764b84b704c2p-1, -0x1.f5848c21b389bp-55, 0x1.b764b88000000p-1, -0x1.a47d9f0000000p-28},
    {0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.0a40220000000p-1, -0x1.61efff0000000p-29,
     0x1.b553a410c104ep-1, 0x1.8ff7947027a15p-58, 0x1.b553a40000000p-1, 0x1.0c104e0000000p-29},
    {0x1.0da8b26b5672ep-1, -0x1.a58def0bee909p-55, 0x1.0da8b28000000p-1, -0x1.4a98d20000000p-29,
     0x1.b33bba89c8948p-1, 0x1.ea6a51d1f6ca9p-55, 0x1.b33bba8000000p-1, 0x1.3912900000000p-30},
    {0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.110d0c8000000p-1, -0x1.a4b1e28000000p-28,
     0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56, 0x1.b11d040000000p-1, 0x1.62a4c60000000p-29},
    {0x1.146d21f8b7f82p-1, 0x1.bf9535e2739a8p-56, 0x1.146d220000000p-1, -0x1.d201f80000000p-31,
     0x1.aef78930bd275p-1, -0x1.f836279746f94p-56, 0x1.aef7890000000p-1, 0x1.85e93a8000000p-28},
    {0x1.17c8e5f2eedb0p-1, 0x1.35e57102e2488p-57, 0x1.17c8e60000000p-1, -0x1.a224a00000000p-30,
     0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55, 0x1.accb528000000p-1, -0x1.09621b0000000p-29},
    {0x1.1b204acb02fddp-1, -0x1.f190c70cbb5fep-58, 0x1.1b204b0000000p-1, -0x1.a7e8118000000p-28,
     0x1.aa98688308913p-1, -0x1.b83d607cd5072p-63, 0x1.aa98688000000p-1, 0x1.8448980000000p-32},
    {0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.1e73430000000p-1, 0x1.1b2ba60000000p-28,
     0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57, 0x1.a85ed40000000p-1, 0x1.b9f0168000000p-28},
    {0x1.21c1c1b0394cfp-1, 0x1.e5b324b23aa31p-58, 0x1.21c1c18000000p-1, 0x1.81ca678000000p-28,
     0x1.a61e9e72586afp-1, 0x1.58330e2fd453fp-55, 0x1.a61e9e8000000p-1, -0x1.b4f2a20000000p-30},
    {0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.250bb90000000p-1, 0x1.bc45dd8000000p-28,
     0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55, 0x1.a3d7d00000000p-1, 0x1.a95ee78000000p-28},
    {0x1.28511c917a067p-1, -0x1.01df1d9a16b70p-55, 0x1.28511c8000000p-1, 0x1.17a0670000000p-29,
     0x1.a18a729aee445p-1, 0x1.95e25736c0357p-60, 0x1.a18a728000000p-1, 0x1.aee4450000000p-29},
    {0x1.2b91dea88421ep-1, -0x1.fa371db216ab0p-55, 0x1.2b91de8000000p-1, 0x1.44210f0000000p-28,
     0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55, 0x1.9f368f0000000p-1, -0x1.37683d8000000p-28},
    {0x1.2ecdf279a3082p-1, 0x1.d3557e0e7e37ep-55, 0x1.2ecdf28000000p-1, -0x1.973df80000000p-31,
     0x1.9cdc2e3f25e5cp-1, 0x1.3f99112993f62p-55, 0x1.9cdc2e0000000p-1, 0x1.f92f2e0000000p-28},
    {0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.32054b0000000p-1, 0x1.48bc4f0000000p-29,
     0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55, 0x1.9a7b5a0000000p-1, 0x1.b5328a0000000p-28},
    {0x1.3537db9be0367p-1, 0x1.b327e7af040f0p-57, 0x1.3537db8000000p-1, 0x1.be03670000000p-29,
     0x1.98141c42e1310p-1, 0x1.d1ff80488f08dp-55, 0x1.98141c8000000p-1, -0x1.e8f6780000000p-28},
    {0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.3865978000000p-1, -0x1.d4ebea8000000p-28,
     0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55, 0x1.95a67e0000000p-1, 0x1.963fa00000000p-34},
    {0x1.3b8e715a2840ap-1, -0x1.97653a7d2f07ap-56, 0x1.3b8e718000000p-1, -0x1.2ebdfb0000000p-28,
     0x1.93328926d9e92p-1, -0x1.bb77003600cdap-55, 0x1.9332890000000p-1, 0x1.36cf490000000p-28},
    {0x1.3eb25d36cd53ap-1, -0x1.be570e1570fc0p-58, 0x1.3eb25d0000000p-1, 0x1.b66a9d0000000p-28,
     0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56, 0x1.90b8478000000p-1, 0x1.376bdc0000000p-31},
    {0x1.41d14e4ba6790p-1, 0x1.4608fd287ecf5p-55, 0x1.41d14e8000000p-1, -0x1.a2cc380000000p-28,
     0x1.8e37c303d9ad1p-1, -0x1.463a4b53d4bf8p-57, 0x1.8e37c30000000p-1, 0x1.ecd6880000000p-32},
    {0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.44eb380000000p-1, 0x1.cf386b0000000p-29,
     0x1.8bb105a5dc900p-1, 0x1.863e03e9474c1p-55, 0x1.8bb1058000000p-1, 0x1.2ee4800000000p-28},
    {0x1.48000e431159fp-1, -0x1.b194a7463ed10p-55, 0x1.48000e8000000p-1, -0x1.e775308000000p-28,
     0x1.89241985d871fp-1, 0x1.c48d9c413ed84p-55, 0x1.8924198000000p-1, 0x1.761c7c0000000p-31},
    {0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61, 0x1.4b0fc48000000p-1, -0x1.55489f0000000p-29,
     0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56, 0x1.8691090000000p-1, -0x1.442c9d0000000p-28},
    {0x1.4e1a4e54ed51bp-1, -0x1.a492f89b7c76ap-55, 0x1.4e1a4e8000000p-1, -0x1.5895728000000p-28,
     0x1.83f7dde701ca0p-1, -0x1.152cf609bc6e8p-59, 0x1.83f7de0000000p-1, -0x1.8fe3600000000p-29},
    {0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.511fa00000000p-1, -0x1.4265720000000p-28,
     0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57, 0x1.8158a30000000p-1, 0x1.916d5d0000000p-29},
    {0x1.541facddbb724p-1, 0x1.232c28520d391p-56, 0x1.541fad0000000p-1, -0x1.12246e0000000p-28,
     0x1.7eb362eaa1488p-1, 0x1.a1d65a4a5959fp-58, 0x1.7eb3630000000p-1, -0x1.55eb780000000p-29},
    {0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58, 0x1.571a698000000p-1, -0x1.92a64d0000000p-29,
     0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57, 0x1.7c08280000000p-1, -0x1.ec35620000000p-30},
    {0x1.5a0fc98813a12p-1, -0x1.d82e2b7d4227bp-55, 0x1.5a0fc98000000p-1, 0x1.0274240000000p-30,
     0x1.7956fcd7f6543p-1, -0x1.ab276e9d45ae4p-55, 0x1.7956fd0000000p-1, -0x1.404d5e8000000p-28},
    {0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.5cffc18000000p-1, -0x1.4070f30000000p-29,
     0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57, 0x1.769fec8000000p-1, -0x1.aadee10000000p-29},
    {0x1.5fea4552a9e57p-1, 0x1.0b6cef7ee20b7p-55, 0x1.5fea458000000p-1, -0x1.6ab0d48000000p-28,
     0x1.73e30174efba1p-1, -0x1.5d3ae3d94ad5fp-57, 0x1.73e3018000000p-1, -0x1.6208be0000000p-30},
    {0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.62cf498000000p-1, 0x1.21ac790000000p-29,
     0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55, 0x1.7120470000000p-1, -0x1.6226200000000p-31},
    {0x1.65aec2963e755p-1, 0x1.126f96b71053cp-55, 0x1.65aec28000000p-1, 0x1.63e7550000000p-29,
     0x1.6e57c800cf55ep-1, 0x1.60286dedbd0a6p-55, 0x1.6e57c80000000p-1, 0x1.9eabc00000000p-34},
    {0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6888a50000000p-1, -0x1.ecb4d10000000p-29,
     0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56, 0x1.6b898f8000000p-1, 0x1.4f7dae8000000p-28},
    {0x1.6b5ce50b7821ap-1, -0x1.5d5158f702e0fp-57, 0x1.6b5ce50000000p-1, 0x1.6f04340000000p-30,
     0x1.68b5a92eb6253p-1, -0x1.9a91ad985f89cp-55, 0x1.68b5a90000000p-1, 0x1.75b1298000000p-28},
};

// An angle reduced to [-π/4, π/4] (a hair beyond at the ends) as the sum of
// two doubles, and how many quarter turns were taken off, modulo 4.
struct Reduced {
  double high;
  double low;
  int quadrant;
};

// a * b == product + error exactly (Dekker's product; |a|, |b| well below 2^996).
void ExactProduct(double a, double b, double& product, double& error) {
  constexpr double kSplitter = 0x1p27 + 1.0;
  const double ta = kSplitter * a;
  const double aHigh = ta - (ta - a);
  const double aLow = a - aHigh;
  const double tb = kSplitter * b;
  const double bHigh = tb - (tb - b);
  const double bLow = b - bHigh;
  product = a * b;
  error = ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// The bit at `position` (0 = the lowest) of a number in `count` 32-bit words,
// the lowest word first; 0 outside the words.
uint32_t BitAt(const uint32_t* words, int count, int position) {
  if (position < 0 || position >= 32 * count) return 0;
  return (words[position / 32] >> (position % 32)) & 1u;
}

// Bits `low` .. `low` + 63 of the number, as above.
uint64_t BitsAt(const uint32_t* words, int count, int low) {
  uint64_t bits = 0;
  for (int k = 63; k >= 0; --k) bits = (bits << 1) | BitAt(words, count, low + k);
  return bits;
}

// Reduces an angle of at least π/4 exactly. With angle = m * 2^e (m an
// integer below 2^53), the digits of 2/π before the (e-1)th add only whole
// multiples of 4 quarter turns to angle * 2/π; eight words from there on
// leave more than 160 bits below the point in the product with m, while the
// reduced angle of a double is never below about 2^-62 of a quarter turn.
Reduced ReduceExactly(double angle) {
  uint64_t bits = 0;
  std::memcpy(&bits, &angle, sizeof bits);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int exponent = static_cast<int>(bits >> 52) - 1075;  // angle = mantissa * 2^exponent

  // The word of 2/π holding its (exponent - 1)th digit after the point, and
  // the seven after it; the digits are counted from 1, words before the
  // first one are zero.
  const int firstDigit = exponent - 1;
  const int firstWord = firstDigit >= 1 ? (firstDigit - 1) / 32 : -((32 - firstDigit) / 32);
  uint32_t window[8];  // the lowest word first
  for (int i = 0; i < 8; ++i) {
    const int word = firstWord + 7 - i;
    window[i] = word >= 0 && word < kTwoOverPiWords ? kTwoOverPiBits[word] : 0;
  }
  const uint32_t mantissaWords[2] = {static_cast<uint32_t>(mantissa),
                                     static_cast<uint32_t>(mantissa >> 32)};
  uint32_t product[10] = {};
  for (int a = 0; a < 2; ++a) {
    uint64_t carry = 0;
    for (int b = 0; b < 8; ++b) {
      const uint64_t sum = uint64_t{mantissaWords[a]} * window[b] + product[a + b] + carry;
      product[a + b] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    product[a + 8] = static_cast<uint32_t>(carry);
  }
  // angle * 2/π = product * 2^-point, modulo 4.
  const int point = 32 * (firstWord + 8) - exponent;
  int quadrant = static_cast<int>(BitAt(product, 10, point) + 2 * BitAt(product, 10, point + 1));

  // The fraction below the point, taken to the nearest whole quadrant: from
  // one half on it counts from the next quadrant, negative.
  for (int position = point; position < 320; ++position) {
    product[position / 32] &= ~(uint32_t{1} << (position % 32));
  }
  const bool negative = BitAt(product, 10, point - 1) != 0;
  if (negative) {
    ++quadrant;
    // 2^point - fraction, in the words' two's complement.
    uint64_t borrow = 0;
    for (int i = 0; i < 10; ++i) {
      const uint64_t difference = uint64_t{0} - product[i] - borrow;
      product[i] = static_cast<uint32_t>(difference);
      borrow = (difference >> 32) & 1u;
    }
    for (int position = point; position < 320; ++position) {
      product[position / 32] &= ~(uint32_t{1} << (position % 32));
    }
  }
  int top = point - 1;
  while (top >= 0 && BitAt(product, 10, top) == 0) --top;
  if (top < 0) return Reduced{0.0, 0.0, quadrant & 3};

  // The fraction's leading 106 bits as two doubles, then times π/2.
  const uint64_t leading = BitsAt(product, 10, top - 63);
  const uint64_t following = BitsAt(product, 10, top - 127);
  const uint64_t highInteger = leading >> 11;
  const uint64_t lowInteger = ((leading & 0x7FF) << 42) | (following >> 22);
  const double fractionHigh = std::ldexp(static_cast<double>(highInteger), top - 52 - point);
  const double fractionLow = std::ldexp(static_cast<double>(lowInteger), top - 105 - point);
  double product1 = 0.0;
  double error = 0.0;
  ExactProduct(fractionHigh, kHalfPiHigh, product1, error);
  error += fractionHigh * kHalfPiLow + fractionLow * kHalfPiHigh;
  const double high = product1 + error;
  const double low = (product1 - high) + error;
  return negative ? Reduced{-high, -low, quadrant & 3} : Reduced{high, low, quadrant & 3};
}

// Reduces a finite angle of at least π/4.
Reduced Reduce(double angle) {
  if (angle >= kSmallReductionLimit) return ReduceExactly(angle);
  const double k = (angle * kTwoOverPi + kRoundingShift) - kRoundingShift;
  // angle - k*part1 is exact (both are within a factor two of each other),
  // and so is k*part2; the rounding of their difference is carried along
  // (Knuth's two-sum).
  const double first = angle - k * kHalfPi1;
  const double second = -(k * kHalfPi2);
  const double difference = first + second;
  const double secondPart = difference - first;
  const double differenceError = (first - (difference - secondPart)) + (second - secondPart);
  const double rest = differenceError - k * kHalfPi3;
  const double high = difference + rest;
  const double low = (difference - high) + rest;
  // The three parts leave an error below k * 2^-118 + 2^-106 |high|: the
  // constant's k * 2^-119, the rounding of k * kHalfPi3 and of `rest`. Where
  // the angle lies so close to a multiple of π/2 that this would reach 2^-70
  // of the reduced angle, the exact reduction takes over (within 2^-100).
  if (std::fabs(high) < k * 0x1p-48) return ReduceExactly(angle);
  return Reduced{high, low, static_cast<int>(k) & 3};
}

// ----- The fast step ----------------------------------------------------------

// Below this, sin x rounds to x and cos x to 1: |sin x - x| < |x|^3/6 and
// 1 - cos x < x^2/2 stay below half the spacing of the doubles next to x
// (at least 2^-55 |x|) and below 1 (2^-54).
constexpr double kTinyLimit = 0x1p-27;

// The bound on the fast step's error relative to its result. The parts, with
// u = 2^-53, t = i/128, d the rest (|d| <= 2^-8 and a hair), R the result:
//  - the reduction: below 2^-70 of the reduced angle (see Reduce), so below
//    2^-69.8 of sin or cos of it;
//  - cd = cos d - 1 (|cd| <= 2^-17) is rounded once with the exact square of
//    d taken in, and sin t * cd is rounded: 2u |cd| |sin t| / |R|, below
//    2^-70 * 2 since sin t <= 2 |R| for i >= 1 (cos t <= 1.01 |R| for the cosine);
//  - the two additions that take in that product: 2^-70 * 2 each, as above;
//  - sin d - d (below |d|^3/6), within 6u of itself: below u |d|^2 <= 2^-69
//    of |R|, since |d| <= |R| * 1.01 where i = 0 and |d| <= 2^-8 <= |R| elsewhere;
//  - the table (2^-106), the series left out (2^-78 of |R|), the other
//    products and additions (each below u of a term under 2^-25 |R|):
//    together below 2^-74.
// In all below 2^-67 + 2^-69 + 2^-69.8 + 2^-74 < 2^-66.2 of |R|, and of the
// result rounded to a double; 2^-65 leaves room.
constexpr double kFastErrorBound = 0x1p-65;

// The double nearest to high + low when the exact value lies within
// kFastErrorBound |high + low| of it; false where the bound cannot decide.
// high = RN(high + low) must hold, and |high| >= 2^-900.
[[gnu::always_inline]] inline bool RoundsSafely(double high, double low, double& result) {
  uint64_t bits = 0;
  std::memcpy(&bits, &high, sizeof bits);
  bits &= ~(uint64_t{1} << 63);
  // Half the smaller of the spacings to the doubles on either side of high:
  // 2^-54 of its power of two, 2^-55 where high is a power of two itself.
  const uint64_t exponent = bits >> 52;
  const uint64_t halfExponent = exponent - ((bits & ((uint64_t{1} << 52) - 1)) == 0 ? 54 : 53);
  const uint64_t halfBits = halfExponent << 52;
  double halfSpacing = 0;
  std::memcpy(&halfSpacing, &halfBits, sizeof halfSpacing);
  // halfSpacing is a double, so if the rounded sum is below it the exact one is too.
  if (!(std::fabs(low) + std::fabs(high) * kFastErrorBound < halfSpacing)) return false;
  result = high;
  return true;
}

// The reduced angle r = high + low split as r = ±(t + d): t = i/64, the
// parts of d, and the exact square of d's first part.
struct Split {
  const TableEntry* entry;
  double sign;  // of r: 1 or -1
  double d, dLow;
  double dUpper, dLower;  // d = dUpper + dLower, each of at most 26 bits
  double square, squareError;
  double sinePart, cosinePart;  // sin d - d (with dLow taken in) and cos d - 1
};

[[gnu::always_inline]] inline Split SplitReduced(double high, double low) {
  Split s{};
  // Without branches: the sign of r is as good as random.
  s.sign = std::copysign(1.0, high);
  const double a = std::fabs(high);
  s.dLow = low * s.sign;
  const int i = static_cast<int>(a * 128.0 + 0.5);
  s.entry = &kTable[i];
  // Exact: t and a are multiples of a's ulp, and |a - t| <= 2^-8 <= a for i >= 1.
  s.d = a - i * 0x1p-7;
  constexpr double kSplitter = 0x1p27 + 1.0;
  const double td = kSplitter * s.d;
  s.dUpper = td - (td - s.d);
  s.dLower = s.d - s.dUpper;
  s.square = s.d * s.d;
  s.squareError =
      ((s.dUpper * s.dUpper - s.square) + 2.0 * s.dUpper * s.dLower) + s.dLower * s.dLower;
  const double z = s.square;
  const double cosSeries = z * z * (kCos4 + z * kCos6);
  // cos(d + dLow) - 1 = (cos d - 1) - dLow sin d, to 2^-106.
  s.cosinePart = -0.5 * z + (cosSeries - (0.5 * s.squareError + s.dLow * s.d));
  // sin(d + dLow) - d = (sin d - d) + dLow cos d, to 2^-106.
  s.sinePart = s.d * z * (kSin3 + z * (kSin5 + z * kSin7)) + (s.dLow + s.dLow * s.cosinePart);
  return s;
}

// high * b = product + error exactly, b given by its halves.
[[gnu::always_inline]] inline void ProductWithSplit(double b, double bUpper, double bLower,
                                                    const Split& s, double& product,
                                                    double& error) {
  product = b * s.d;
  error =
      ((bUpper * s.dUpper - product) + bUpper * s.dLower + bLower * s.dUpper) + bLower * s.dLower;
}

// sin r = sin t + cos t sin d + sin t (cos d - 1), rounded, when the bound decides.
[[gnu::always_inline]] inline bool FastSine(const Split& s, double& result) {
  const TableEntry& e = *s.entry;
  double product = 0, productError = 0;
  ProductWithSplit(e.cosineHigh, e.cosineHighUpper, e.cosineHighLower, s, product, productError);
  // |sin t| >= |cos t * d| here (or sin t = 0), so the sum's error is exact.
  const double sum = e.sineHigh + product;
  const double sumError = (e.sineHigh - sum) + product;
  const double small = productError + (e.sineLow + (e.cosineLow * s.d + e.cosineHigh * s.sinePart));
  const double low = sumError + (small + e.sineHigh * s.cosinePart);
  const double high = sum + low;
  const double highError = (sum - high) + low;
  if (!RoundsSafely(high, highError, result)) return false;
  result *= s.sign;
  return true;
}

// cos r = cos t - sin t sin d + cos t (cos d - 1), rounded, when the bound decides.
[[gnu::always_inline]] inline bool FastCosine(const Split& s, double& result) {
  const TableEntry& e = *s.entry;
  double product = 0, productError = 0;
  ProductWithSplit(e.sineHigh, e.sineHighUpper, e.sineHighLower, s, product, productError);
  // cos t >= 0.7 > |sin t * d|.
  const double sum = e.cosineHigh - product;
  const double sumError = (e.cosineHigh - sum) - product;
  const double small = -productError + (e.cosineLow - (e.sineLow * s.d + e.sineHigh * s.sinePart));
  const double low = sumError + (small + e.cosineHigh * s.cosinePart);
  const double high = sum + low;
  const double highError = (sum - high) + low;
  return RoundsSafely(high, highError, result);
}

// ----- The slow step ------------------------------------------------------------

// Fixed-point numbers with 8 words of 32 bits below the point and one above,
// the lowest word first.
constexpr int kFractionWords = 8;
constexpr int kFixedWords = kFractionWords + 1;
using Fixed = std::array<uint32_t, kFixedWords>;

// π/2 truncated to 256 bits after the point (Machin's formula, in integers).
constexpr Fixed kHalfPiFixed = {0x76273644, 0x04177D4C, 0x14CF98E8, 0x52049C11, 0x01B839A2,
                                0x898CC517, 0x42D18469, 0x921FB544, 0x00000001};

// a * b truncated to the fixed point (a, b below 2). The partial products
// that fall wholly below the point's eighth word are left out: with their
// carries they weigh less than 2^-252, the error of one multiplication.
Fixed Multiply(const Fixed& a, const Fixed& b) {
  uint32_t wide[2 * kFixedWords] = {};
  for (int i = 0; i < kFixedWords; ++i) {
    if (a[i] == 0) continue;
    const int first = i < kFractionWords - 1 ? kFractionWords - 1 - i : 0;
    uint64_t carry = 0;
    for (int j = first; j < kFixedWords; ++j) {
      const uint64_t sum = uint64_t{a[i]} * b[j] + wide[i + j] + carry;
      wide[i + j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    wide[i + kFixedWords] = static_cast<uint32_t>(carry);
  }
  Fixed result{};
  for (int i = 0; i < kFixedWords; ++i) result[i] = wide[i + kFractionWords];
  return result;
}

// a / divisor truncated (divisor below 2^32).
constexpr Fixed Divide(Fixed a, uint32_t divisor) {
  uint64_t remainder = 0;
  for (int i = kFixedWords - 1; i >= 0; --i) {
    const uint64_t current = (remainder << 32) | a[i];
    a[i] = static_cast<uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  return a;
}

// a -= b, modulo 2^32 above the point.
void Subtract(Fixed& a, const Fixed& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < kFixedWords; ++i) {
    const uint64_t difference = uint64_t{a[i]} - b[i] - borrow;
    a[i] = static_cast<uint32_t>(difference);
    borrow = (difference >> 32) & 1u;
  }
}

// The series' coefficients 1/n! for n = 0 .. kLastTerm, each truncated
// (within 2^-255). The terms left out weigh less than 2^-265 for |r| <= π/4.
constexpr int kLastTerm = 57;
constexpr std::array<Fixed, kLastTerm + 1> InverseFactorials() {
  std::array<Fixed, kLastTerm + 1> table{};
  table[0][kFractionWords] = 1;
  for (int n = 1; n <= kLastTerm; ++n) table[n] = Divide(table[n - 1], static_cast<uint32_t>(n));
  return table;
}
constexpr std::array<Fixed, kLastTerm + 1> kInverseFactorials = InverseFactorials();

// c - a * b truncated, for a * b <= c.
Fixed MultiplySubtract(const Fixed& c, const Fixed& a, const Fixed& b) {
  Fixed result = c;
  Subtract(result, Multiply(a, b));
  return result;
}

// The double nearest to a positive fixed-point number of at least 2^-200.
double ToDouble(const Fixed& a) {
  int top = 32 * kFixedWords - 1;
  while (BitAt(a.data(), kFixedWords, top) == 0) --top;
  uint64_t mantissa = BitsAt(a.data(), kFixedWords, top - 63) >> 11;  // 53 bits
  const uint32_t roundBit = BitAt(a.data(), kFixedWords, top - 53);
  // Ties cannot occur: sine and cosine of a nonzero double are irrational.
  int exponent = top - 32 * kFractionWords;  // of the leading bit
  if (roundBit != 0 && ++mantissa == (uint64_t{1} << 53)) {
    mantissa >>= 1;
    ++exponent;
  }
  const uint64_t bits =
      (static_cast<uint64_t>(exponent + 1023) << 52) | (mantissa & ((uint64_t{1} << 52) - 1));
  double result = 0;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

// sin(angle) (or cos(angle)) for a finite angle of at least 2^-27, from the
// fixed point: angle * 2/π modulo 4 with 350 bits or more below the point
// (the 2/π digits left out weigh less than 2^-298 of a quarter turn), taken
// to the nearest quarter turn, times π/2, then the series. Each of the 35 or
// so truncations costs at most 2^-252, so the result is within 2^-246 of the
// exact value, while |result| >= 2^-62 (no double lies nearer than 2^-61 to
// a multiple of π/2): within 2^-184 relative, far below what the hardest
// cases known for sine and cosine in double need (about 2^-120, from the
// exhaustive searches of Lefèvre and Muller). The truncation of the last
// bits below the rounding bit therefore never changes the rounding.
[[gnu::noinline]] double SlowSinOrCos(double angle, bool cosine) {
  uint64_t bits = 0;
  std::memcpy(&bits, &angle, sizeof bits);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int exponent = static_cast<int>(bits >> 52) - 1075;
  constexpr int kWindow = 12;
  const int firstDigit = exponent - 1;
  const int firstWord = firstDigit >= 1 ? (firstDigit - 1) / 32 : -((32 - firstDigit) / 32);
  uint32_t window[kWindow];
  for (int i = 0; i < kWindow; ++i) {
    const int word = firstWord + kWindow - 1 - i;
    window[i] = word >= 0 && word < kTwoOverPiWords ? kTwoOverPiBits[word] : 0;
  }
  const uint32_t mantissaWords[2] = {static_cast<uint32_t>(mantissa),
                                     static_cast<uint32_t>(mantissa >> 32)};
  uint32_t product[kWindow + 2] = {};
  for (int a = 0; a < 2; ++a) {
    uint64_t carry = 0;
    for (int b = 0; b < kWindow; ++b) {
      const uint64_t sum = uint64_t{mantissaWords[a]} * window[b] + product[a + b] + carry;
      product[a + b] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    product[a + kWindow] = static_cast<uint32_t>(carry);
  }
  const int point = 32 * (firstWord + kWindow) - exponent;  // 351 to 382
  int quadrant = static_cast<int>(BitAt(product, kWindow + 2, point) +
                                  2 * BitAt(product, kWindow + 2, point + 1));
  Fixed fraction{};
  for (int i = 0; i < kFractionWords; ++i) {
    fraction[i] = static_cast<uint32_t>(BitsAt(product, kWindow + 2, point - 256 + 32 * i));
  }
  // From one half on, the fraction counts back from the next quarter turn.
  const bool reducedNegative = BitAt(product, kWindow + 2, point - 1) != 0;
  if (reducedNegative) {
    ++quadrant;
    Fixed one{};
    one[kFractionWords] = 1;
    Subtract(one, fraction);
    fraction = one;
  }
  const Fixed r = Multiply(fraction, kHalfPiFixed);  // |reduced angle|, below π/4
  // sin(angle) = sin(q π/2 ± |r|) by the quadrant q, and cos(angle) = sin(angle + π/2):
  // the sine of |r| for an even q, its cosine for an odd one, by Horner's
  // rule in r^2 (every partial sum lies between 0 and 1).
  const int q = (quadrant + (cosine ? 1 : 0)) & 3;
  const Fixed square = Multiply(r, r);
  Fixed value{};
  if ((q & 1) == 0) {
    Fixed sum = kInverseFactorials[kLastTerm];
    for (int n = kLastTerm - 2; n >= 1; n -= 2) {
      sum = MultiplySubtract(kInverseFactorials[n], square, sum);
    }
    value = Multiply(r, sum);
  } else {
    Fixed sum = kInverseFactorials[kLastTerm - 1];
    for (int n = kLastTerm - 3; n >= 0; n -= 2) {
      sum = MultiplySubtract(kInverseFactorials[n], square, sum);
    }
    value = sum;
  }
  const double magnitude = ToDouble(value);
  const bool negative = q == 0 ? reducedNegative : q == 2 ? !reducedNegative : q == 3;
  return negative ? -magnitude : magnitude;
}

// Reduces a finite angle of at least kTinyLimit: exactly as it is up to π/4.
[[gnu::always_inline]] inline Reduced ReduceAny(double magnitude) {
  return magnitude <= kQuarterPi ? Reduced{magnitude, 0.0, 0} : Reduce(magnitude);
}

// sin(magnitude) and cos(magnitude) from the reduced angle: in quadrant q
// they are sin r, cos r; cos r, -sin r; -sin r, -cos r; -cos r, sin r.
// Selected without branches, the quadrant being as good as random.
constexpr double kSineSigns[4] = {1.0, 1.0, -1.0, -1.0};
constexpr double kCosineSigns[4] = {1.0, -1.0, -1.0, 1.0};

[[gnu::always_inline]] inline double SineOfMagnitude(double magnitude, const Reduced& r,
                                                     const Split& s) {
  double values[2] = {0, 0};
  const bool ok = (r.quadrant & 1) == 0 ? FastSine(s, values[0]) : FastCosine(s, values[1]);
  if (!ok) return SlowSinOrCos(magnitude, false);
  return values[r.quadrant & 1] * kSineSigns[r.quadrant];
}

[[gnu::always_inline]] inline double CosineOfMagnitude(double magnitude, const Reduced& r,
                                                       const Split& s) {
  double values[2] = {0, 0};
  const bool ok = (r.quadrant & 1) == 0 ? FastCosine(s, values[0]) : FastSine(s, values[1]);
  if (!ok) return SlowSinOrCos(magnitude, true);
  return values[r.quadrant & 1] * kCosineSigns[r.quadrant];
}

[[gnu::always_inline]] inline void SinCosOfMagnitude(double magnitude, const Reduced& r,
                                                     const Split& s, double& sine, double& cosine) {
  double sineOfR = 0, cosineOfR = 0;
  const bool sineOk = FastSine(s, sineOfR);
  const bool cosineOk = FastCosine(s, cosineOfR);
  const double values[2] = {sineOfR, cosineOfR};
  const int odd = r.quadrant & 1;
  sine = sineOk && cosineOk ? values[odd] * kSineSigns[r.quadrant] : 0.0;
  cosine = sineOk && cosineOk ? values[1 - odd] * kCosineSigns[r.quadrant] : 0.0;
  if (!(sineOk && cosineOk)) {
    sine = (odd ? cosineOk : sineOk) ? values[odd] * kSineSigns[r.quadrant]
                                     : SlowSinOrCos(magnitude, false);
    cosine = (odd ? sineOk : cosineOk) ? values[1 - odd] * kCosineSigns[r.quadrant]
                                       : SlowSinOrCos(magnitude, true);
  }
}

}  // namespace

void PortableSinCos(double angle, double& sine, double& cosine) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) {  // infinite or NaN
    sine = cosine = angle - angle;
    return;
  }
  if (magnitude < kTinyLimit) {
    sine = angle;
    cosine = 1.0;
    return;
  }
  const Reduced r = ReduceAny(magnitude);
  SinCosOfMagnitude(magnitude, r, SplitReduced(r.high, r.low), sine, cosine);
  if (std::signbit(angle)) sine = -sine;
}

double PortableSin(double angle) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) return angle - angle;
  if (magnitude < kTinyLimit) return angle;
  const Reduced r = ReduceAny(magnitude);
  const double sine = SineOfMagnitude(magnitude, r, SplitReduced(r.high, r.low));
  return std::signbit(angle) ? -sine : sine;
}

double PortableCos(double angle) {
  const double magnitude = std::fabs(angle);
  if (!(magnitude <= 0x1.fffffffffffffp1023)) return angle - angle;
  if (magnitude < kTinyLimit) return 1.0;
  const Reduced r = ReduceAny(magnitude);
  return CosineOfMagnitude(magnitude, r, SplitReduced(r.high, r.low));
}
