@ Sequences whose next PC a debugger must predict, run under qemu-arm: each instruction labelled
@ stop_* is a stop of the recording (registers and stack before, the PC and registers after one
@ stepi). Linux user mode, static, no C library.
        .syntax unified
        .text
        .arm
        .globl  _start
        .type   _start, %function
_start:
        mov     r0, #0
        mov     r4, #4
stop_bl:
        bl      a32_leaf
stop_blx_imm:
        blx     thumb_leaf
        ldr     r3, =thumb_leaf
stop_blx_reg:
        blx     r3
stop_call_pop:
        bl      a32_pop
stop_call_apcs:
        bl      a32_apcs
stop_call_tail:
        bl      a32_tail
        cmp     r0, r0
stop_blne_fails:
        blne    a32_leaf
        ldr     r3, =thumb_seq
        blx     r3
        mov     r7, #1                  @ exit(0)
        mov     r0, #0
        svc     #0
        .pool
        .size   _start, . - _start

        .type   a32_leaf, %function
a32_leaf:
        add     r0, r0, #1
stop_bx_lr:
        bx      lr
        .size   a32_leaf, . - a32_leaf

        .type   a32_pop, %function
a32_pop:
        push    {r4, lr}
        mov     r4, #44
stop_pop_pc:
        pop     {r4, pc}
        .size   a32_pop, . - a32_pop

        .type   a32_apcs, %function
a32_apcs:
        mov     ip, sp
        push    {fp, ip, lr}
        mov     fp, ip
        sub     sp, sp, #8
stop_ldmdb:
        ldmdb   fp, {fp, sp, pc}
        .size   a32_apcs, . - a32_apcs

        .type   a32_tail, %function
a32_tail:
        mov     r1, #7
stop_tail_b:
        b       a32_leaf
        .size   a32_tail, . - a32_tail

        .thumb
        .type   thumb_leaf, %function
        .thumb_func
thumb_leaf:
        adds    r0, r0, #2
        bx      lr
        .size   thumb_leaf, . - thumb_leaf

        .type   thumb_seq, %function
        .thumb_func
thumb_seq:
        push    {r4, lr}
        movs    r0, #0
stop_cbz_taken:
        cbz     r0, 1f
        movs    r0, #9
1:      movs    r0, #1
stop_cbz_not_taken:
        cbz     r0, 2f
        movs    r1, #2
2:      movs    r0, #2
stop_tbb:
        tbb     [pc, r0]
3:      .byte   (4f - 3b) / 2, (4f - 3b) / 2, (5f - 3b) / 2, 0
4:      movs    r2, #3
5:      cmp     r0, #0
stop_ite:
        ite     eq
stop_it_then:
        moveq   r1, #1
stop_it_else:
        movne   r2, #2
        cmp     r0, #2
stop_ite2:
        ite     eq
stop_it_then2:
        moveq   r1, #5
stop_it_else2:
        movne   r2, #6
        pop     {r4, pc}
        .size   thumb_seq, . - thumb_seq
