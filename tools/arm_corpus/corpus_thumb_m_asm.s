@ Hand-written M-profile instructions: special registers and the security extension's TT forms.
    .syntax unified
    .thumb
    .text
mstart:
    mrs r0, apsr
    mrs r1, iapsr
    mrs r2, xpsr
    mrs r3, ipsr
    mrs r4, epsr
    mrs r5, msp
    mrs r6, psp
    mrs r7, msplim
    mrs r8, psplim
    mrs r9, primask
    mrs r10, basepri
    mrs r11, basepri_max
    mrs r12, faultmask
    mrs r0, control
    msr msp, r0
    msr psplim, r1
    msr basepri, r2
    msr control, r3
    tt r0, r1
    ttt r2, r3
    tta r4, r5
    ttat r6, r7
    cpsid i
    cpsie f
    .p2align 2
