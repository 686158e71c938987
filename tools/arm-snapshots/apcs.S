@ A chain of APCS frames (mov ip, sp; stmdb sp!, {fp, ip, lr, pc}; sub fp, ip, #4), which clang does
@ not emit: apcs_outer -> apcs_middle -> apcs_inner -> apcs_stop (C). The stored PC is no return
@ address, so the frame information names only fp, ip and lr.
	.syntax unified
	.arm
	.text
	.cfi_sections .debug_frame

	.macro apcs_proc name, callee
	.globl \name
	.type \name, %function
	.p2align 2
\name:
	.cfi_startproc
	mov ip, sp
	stmdb sp!, {fp, ip, lr, pc}
	.cfi_def_cfa sp, 16
	.cfi_offset lr, -8
	.cfi_offset ip, -12
	.cfi_offset fp, -16
	sub fp, ip, #4
	.cfi_def_cfa fp, 4
	sub sp, sp, #8
	add r0, r0, #1
	bl \callee
	add r0, r0, #1
	ldmdb fp, {fp, sp, pc}
	.cfi_endproc
	.size \name, . - \name
	.endm

	apcs_proc apcs_inner, apcs_stop
	apcs_proc apcs_middle, apcs_inner
	apcs_proc apcs_outer, apcs_middle
