@ Hand-written Thumb and Thumb-2 instructions of the forms compilers rarely emit (A profile).
    .syntax unified
    .thumb
    .text
tstart:
    lsls r0, r1, #0
    lsrs r2, r3, #32
    asrs r4, r5, #7
    adds r0, r1, #0
    subs r0, r1, #0
    rors r2, r3
    negs r0, r1
    muls r2, r3, r2
    mvns r4, r5
    add r8, r9
    cmp r10, r1
    mov r0, r1
    mov r9, r10
    bx lr
    blx r3
    ldr r0, [r1, r2]
    ldrsb r3, [r4, r5]
    ldrsh r6, [r7, r0]
    strh r1, [r2, #6]
    ldr r5, [sp, #1020]
    add r0, sp, #1020
    add sp, #508
    sub sp, #12
    rev r0, r1
    rev16 r2, r3
    revsh r4, r5
    sxth r0, r1
    uxtb r2, r3
    cpsid i
    cpsie aif
    setend be
    bkpt #171
    hlt #63
    ldm r0, {r0, r1}
    ldm r1!, {r2, r3}
    stm r4!, {r5, r6}
    push {r4-r7, lr}
    pop {r4-r7, pc}
    udf #12
    svc #255
    yield
    wfe
    wfi
    sev
    itte eq
    moveq r0, r1
    addeq r2, r3
    subne r4, r5
    ite gt
    movgt r0, #1
    movle r0, #2
    cbz r0, 1f
    cbnz r7, 1f
    nop
1:  b tstart
    bl tstart
    blx tstart
    adc.w r0, r1, r2, ror #3
    sbcs r3, r4, #0xff00
    bic r9, r10, #0xff000000
    orn r0, r1, #0x55005500
    orn r2, r3, r4, lsl #2
    mvns.w r11, r12, lsr #1
    tst.w r1, #0x80000000
    teq r2, r3, asr #4
    cmn.w r5, #1
    orrs.w r6, r7, r8, rrx
    pkhbt r0, r1, r2, lsl #8
    pkhtb r3, r4, r5, asr #16
    addw r0, r1, #4095
    subw r2, sp, #12
    movw r0, #0xbeef
    movt r0, #0xdead
    ssat r0, #8, r1, lsl #4
    usat r2, #16, r3, asr #2
    ssat16 r4, #8, r5
    usat16 r6, #4, r7
    sbfx r0, r1, #3, #9
    ubfx r2, r3, #0, #32
    bfi r4, r5, #8, #4
    bfc r6, #31, #1
    lsl.w r0, r1, r2
    asrs.w r3, r4, r5
    sxtah r0, r1, r2, ror #8
    uxtab16 r3, r4, r5
    sxtb16 r6, r7, ror #24
    uxth.w r8, r9
    sadd8 r0, r1, r2
    uqsub16 r3, r4, r5
    shasx r6, r7, r8
    uhsax r9, r10, r11
    qadd r0, r1, r2
    qdsub r3, r4, r5
    rev.w r0, r1
    rbit r2, r3
    clz r4, r5
    sel r6, r7, r8
    mul r0, r1, r2
    mla r3, r4, r5, r6
    mls r7, r8, r9, r10
    smulbb r0, r1, r2
    smultt r3, r4, r5
    smulwb r6, r7, r8
    smlabt r0, r1, r2, r3
    smlawt r4, r5, r6, r7
    smuad r0, r1, r2
    smusdx r3, r4, r5
    smmulr r6, r7, r8
    smlad r0, r1, r2, r3
    smlsdx r4, r5, r6, r7
    smmla r8, r9, r10, r11
    smmls r0, r1, r2, r3
    usad8 r0, r1, r2
    usada8 r3, r4, r5, r6
    smull r0, r1, r2, r3
    umull r4, r5, r6, r7
    sdiv r0, r1, r2
    udiv r3, r4, r5
    smlal r0, r1, r2, r3
    umlal r4, r5, r6, r7
    umaal r8, r9, r10, r11
    smlalbt r0, r1, r2, r3
    smlald r4, r5, r6, r7
    smlsldx r8, r9, r10, r11
    ldr.w r0, [r1, #4095]
    ldr r2, [r3, #-255]
    ldr r4, [r5], #4
    ldr r6, [r7, #8]!
    ldr.w r8, [r9, r10, lsl #2]
    ldrt r0, [r1, #4]
    strbt r2, [r3, #8]
    ldrsht r4, [r5]
    ldrsb r6, [r7, #-1]
    ldrh.w r8, [pc, #-20]
    ldr.w r0, [pc, #100]
    pld [r0, #4]
    pldw [r1, r2]
    pli [r3, #-8]
    ldrd r0, r1, [r2, #-8]!
    strd r3, r4, [r5], #16
    ldrex r0, [r1, #4]
    strex r2, r3, [r4]
    ldrexb r0, [r1]
    strexh r2, r3, [r4]
    ldrexd r0, r1, [r2]
    strexd r3, r4, r5, [r6]
    tbb [r0, r1]
    tbh [r2, r3, lsl #1]
    ldm.w r0!, {r1, r2, r3}
    stmdb sp!, {r4-r11, lr}
    ldmdb r1, {r2, r3}
    srsdb sp!, #19
    srsia sp, #31
    rfeia r0!
    rfedb r1
    mrs r0, apsr
    mrs r1, spsr
    msr apsr_nzcvq, r2
    msr spsr_fc, r3
    mrs r4, r8_usr
    msr sp_svc, r5
    cpsid if, #19
    cpsie a
    cps #16
    dmb ish
    dsb sy
    isb sy
    clrex
    dbg #5
    yield.w
    sev.w
    nop.w
    subs pc, lr, #4
    bxj r0
    hvc #0x1234
    smc #7
    udf.w #0x1234
    b.w tstart
    beq.w tstart
    bne.w 2f
    vadd.f32 s0, s1, s2
    vmul.f64 d0, d1, d2
    vldr s3, [r0, #8]
    vstmdb sp!, {d8-d11}
    vmov r0, s1
    vmrs APSR_nzcv, fpscr
    mcr p15, 0, r0, c7, c10, 5
    mcrr p15, 1, r2, r3, c4
    vadd.i32 q0, q1, q2
    vld1.32 {d0, d1}, [r0]!
2:  crc32b r0, r1, r2
    crc32cw r3, r4, r5
    lda r0, [r1]
    stlb r2, [r3]
    ldaex r4, [r5]
    stlexh r6, r7, [r8]
    ldaexd r0, r1, [r2]
    sevl
    sevl.w
    .p2align 2
