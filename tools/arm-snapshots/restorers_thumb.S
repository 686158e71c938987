@ The signal-return trampolines as the C library writes them, in Thumb (32-bit MOV, then SVC 0).
	.syntax unified
	.thumb
	.text
	.globl __default_sa_restorer
	.type __default_sa_restorer, %function
	.p2align 2
	.thumb_func
__default_sa_restorer:
	mov.w r7, #119
	svc 0
	.size __default_sa_restorer, . - __default_sa_restorer

	.globl __default_rt_sa_restorer
	.type __default_rt_sa_restorer, %function
	.p2align 2
	.thumb_func
__default_rt_sa_restorer:
	mov.w r7, #173
	svc 0
	.size __default_rt_sa_restorer, . - __default_rt_sa_restorer
