@ raw_syscall(a, b, c, d, nr): the Linux system call nr with four arguments. r7 carries the
@ number, so it is saved around the call with frame information: Thumb code with a frame
@ pointer keeps its frame in r7. Assembled as A32 or Thumb, as the program is built.
	.syntax unified
	.text
	.cfi_sections .debug_frame
	.globl raw_syscall
	.type raw_syscall, %function
	.p2align 2
raw_syscall:
	.cfi_startproc
	push {r7}
	.cfi_adjust_cfa_offset 4
	.cfi_rel_offset r7, 0
	ldr r7, [sp, #4]
	svc 0
	pop {r7}
	.cfi_adjust_cfa_offset -4
	.cfi_restore r7
	bx lr
	.cfi_endproc
	.size raw_syscall, . - raw_syscall
