@ The signal-return trampolines as the C library writes them, in A32.
	.syntax unified
	.arm
	.text
	.globl __default_sa_restorer
	.type __default_sa_restorer, %function
	.p2align 2
__default_sa_restorer:
	mov r7, #119
	svc 0
	.size __default_sa_restorer, . - __default_sa_restorer

	.globl __default_rt_sa_restorer
	.type __default_rt_sa_restorer, %function
	.p2align 2
__default_rt_sa_restorer:
	mov r7, #173
	svc 0
	.size __default_rt_sa_restorer, . - __default_rt_sa_restorer
