@ Hand-written A32 instructions of the forms compilers rarely emit.
    .syntax unified
    .arm
    .text
start:
    adc r0, r1, r2, ror #3
    sbcs r3, r4, #0x3fc
    rsc r5, r6, r7, asr r8
    bic r9, r10, #0xff000000
    mvns r11, r12, lsr #1
    tst r1, #0x80000000
    teq r2, r3, lsl r4
    cmn r5, #1
    orrs r6, r7, r8, rrx
    movs r0, r1, asr #32
    mul r0, r1, r2
    mlas r3, r4, r5, r6
    mls r7, r8, r9, r10
    umull r0, r1, r2, r3
    smulls r4, r5, r6, r7
    umlal r8, r9, r10, r11
    smlal r0, r1, r2, r3
    umaal r4, r5, r6, r7
    smlabb r0, r1, r2, r3
    smlatt r4, r5, r6, r7
    smlawb r8, r9, r10, r11
    smulbt r0, r1, r2
    smulwt r3, r4, r5
    smlalbt r0, r1, r2, r3
    qadd r0, r1, r2
    qdsub r3, r4, r5
    clz r6, r7
    ldr r0, [r1, #-4]!
    ldr r2, [r3], #8
    ldrb r4, [r5, r6, lsl #2]
    strb r7, [r8, -r9]
    ldrt r0, [r1], #4
    strbt r2, [r3], r4
    ldrh r0, [r1, #-6]
    strh r2, [r3], #2
    ldrsb r4, [r5, r6]
    ldrsh r7, [r8, -r9]!
    ldrd r0, r1, [r2, #8]
    strd r4, r5, [r6], -r7
    ldrht r0, [r1], #2
    ldm r0, {r1, r2, r3}
    stmib r4!, {r5, r6}
    ldmda r7, {r8, r9}
    stmdb sp!, {r4-r11, lr}
    ldmia sp!, {r4-r11, pc}
    ldrex r0, [r1]
    strexb r2, r3, [r4]
    ldrexh r5, [r6]
    strexd r0, r2, r3, [r4]
    lda r0, [r1]
    stl r2, [r3]
    ldab r4, [r5]
    stlh r6, [r7]
    ldaex r0, [r1]
    stlexb r2, r3, [r4]
    bx lr
    blx r3
    bxj r4
    bkpt #0x1234
    hlt #5
    svc #0x123456
    hvc #0x4321
    smc #3
    udf #42
    mrs r0, apsr
    mrs r1, spsr
    msr cpsr_fc, r2
    msr spsr_x, r3
    msr cpsr_f, #0xf0000000
    mrs r0, r8_usr
    msr sp_svc, r1
    mrs r2, spsr_fiq
    nop
    yield
    wfe
    wfi
    sev
    sevl
    csdb
    dbg #7
    dmb ish
    dsb sy
    isb sy
    dmb oshst
    clrex
    setend be
    cpsid if
    cpsie a, #16
    cps #19
    srsdb sp!, #19
    rfeia r0!
    pld [r0, #4]
    pldw [r1, r2]
    pli [r3, #-8]
    pld [r4, -r5, lsl #3]
    mcr p15, #0, r0, c7, c10, #5
    mrc p15, #1, r1, c2, c3, #4
    mcrr p15, #3, r0, r1, c2
    mrrc p14, #1, r2, r3, c4
    ldc p14, c5, [r1, #4]!
    stcl p14, c6, [r2], #-8
    sel r0, r1, r2
    ssat r0, #8, r1, lsl #4
    usat r2, #7, r3, asr #2
    ssat16 r4, #9, r5
    usat16 r6, #3, r7
    pkhbt r0, r1, r2, lsl #8
    pkhtb r3, r4, r5, asr #16
    sxtb r0, r1, ror #8
    uxth r2, r3
    sxtab16 r4, r5, r6, ror #16
    uxtab r7, r8, r9
    rev r0, r1
    rev16 r2, r3
    revsh r4, r5
    rbit r6, r7
    sadd16 r0, r1, r2
    qasx r3, r4, r5
    shsax r6, r7, r8
    usub8 r9, r10, r11
    uqadd16 r0, r1, r2
    uhsub16 r3, r4, r5
    smlad r0, r1, r2, r3
    smlsdx r4, r5, r6, r7
    smlald r0, r1, r2, r3
    smuad r4, r5, r6
    smusdx r7, r8, r9
    smmla r0, r1, r2, r3
    smmlsr r4, r5, r6, r7
    smmul r8, r9, r10
    usad8 r0, r1, r2
    usada8 r3, r4, r5, r6
    sbfx r0, r1, #3, #5
    ubfx r2, r3, #0, #32
    bfi r4, r5, #8, #4
    bfc r6, #1, #30
    movw r0, #0xbeef
    movt r1, #0xdead
    sdiv r0, r1, r2
    udiv r3, r4, r5
    crc32b r0, r1, r2
    crc32ch r3, r4, r5
    crc32w r6, r7, r8
    vadd.f32 s0, s1, s2
    vsub.f64 d0, d1, d2
    vmul.f32 s3, s4, s5
    vnmul.f64 d3, d4, d5
    vdiv.f32 s6, s7, s8
    vmla.f64 d6, d7, d8
    vmls.f32 s9, s10, s11
    vnmla.f64 d9, d10, d11
    vnmls.f32 s12, s13, s14
    vfma.f64 d12, d13, d14
    vfms.f32 s15, s16, s17
    vfnma.f64 d15, d16, d17
    vfnms.f32 s18, s19, s20
    vmov.f64 d0, d1
    vabs.f32 s0, s1
    vneg.f64 d2, d3
    vsqrt.f32 s2, s3
    vcmp.f64 d4, d5
    vcmpe.f32 s4, s5
    vcmp.f32 s6, #0
    vcmpe.f64 d6, #0
    vcvt.f64.f32 d7, s7
    vcvt.f32.f64 s8, d8
    vcvt.s32.f64 s9, d9
    vcvtr.u32.f32 s10, s11
    vcvt.f32.u32 s12, s13
    vcvt.f64.s32 d10, s14
    vcvtb.f32.f16 s0, s1
    vcvtt.f16.f32 s2, s3
    vcvtb.f64.f16 d0, s4
    vcvtt.f16.f64 s5, d1
    vcvt.f32.s16 s0, s0, #7
    vcvt.u32.f64 d1, d1, #20
    vmov.f32 s0, #1.0
    vmov.f64 d1, #-2.0
    vmov s0, r0
    vmov r1, s1
    vmov d0, r2, r3
    vmov r4, r5, d1
    vmov s2, s3, r6, r7
    vmov r8, r9, s4, s5
    vmov.32 d2[0], r10
    vmov.32 r11, d3[1]
    vmrs r0, fpscr
    vmsr fpscr, r1
    vmrs APSR_nzcv, fpscr
    vmrs r2, fpexc
    vmrs r3, mvfr0
    vldr s0, [r0, #-8]
    vstr d1, [r1, #1020]
    vldmia r0!, {s0-s3}
    vstmdb r1!, {d8-d15}
    vldmia r2, {d0-d1}
    vpush {s16-s17}
    vpop {d8}
    vdup.32 d0, r0
    vdup.16 q1, r1
    vdup.8 d2, r2
    vmov.s16 r0, d0[1]
    vmov.u8 r1, d1[5]
    vmov.16 d2[3], r2
    vmov.8 d3[7], r3
    vselge.f32 s0, s1, s2
    vseleq.f64 d0, d1, d2
    vmaxnm.f32 s3, s4, s5
    vminnm.f64 d3, d4, d5
    vrinta.f32 s6, s7
    vrintm.f64 d6, d7
    vrintz.f32 s8, s9
    vrintx.f64 d8, d9
    vrintr.f32 s10, s11
    vcvta.s32.f32 s12, s13
    vcvtn.u32.f64 s14, d10
    vcvtp.s32.f64 s15, d11
    vcvtm.u32.f32 s16, s17
    eret
    b start
    bl start
    blx start
    beq start
    blne start
